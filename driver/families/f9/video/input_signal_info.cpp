// Board family 9's input read for Match Input and the channel property: the geometry the polling thread stored for
// the channel, idle or running, within 1920 x 1200.
#include "driver/families/f9/video/video_filter.h"
#include "driver/forms/video/stored_input_signal.h"

namespace family9 {

bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  return forms::GetStoredInputSignalInfo(filter, answer);
}

}  // namespace family9
