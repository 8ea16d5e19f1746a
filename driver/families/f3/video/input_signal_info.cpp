// Board family 3's input read for Match Input and the channel property: the geometry the polling thread stored,
// within 1024 x 768.
#include "driver/families/f3/video/video_filter.h"
#include "driver/forms/video/stored_input_signal.h"

namespace family3 {

bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  return forms::GetStoredInputSignalInfo(filter, answer);
}

}  // namespace family3
