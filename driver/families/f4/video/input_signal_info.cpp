// Board family 4's input read for Match Input and the channel property: the geometry the polling thread stored.
#include "driver/families/f4/video/video_filter.h"
#include "driver/forms/video/stored_input_signal.h"

namespace family4 {

bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  return forms::GetStoredInputSignalInfo(filter, answer);
}

}  // namespace family4
