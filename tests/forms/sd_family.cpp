// The standard-definition test family's hooks, and every video form it takes compiled for it, as a board family's
// library does.
#include "tests/forms/sd_family.h"

#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/reference_fill_impl.h"
#include "driver/forms/video/reference_pin_states_impl.h"
#include "driver/forms/video/stored_input_signal.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

namespace sd_family {

// `VideoFamily` holds this function's address, so the header needs only the declaration, and the
// fill's implementation header is included here alone.
LONG FillVideoFrame(Pin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG imageSize,
                    LONG pitch) {
  return forms::reference_fill::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

// The answer comes from the input geometry stored on the device, so no board has to be asked.
bool GetInputSignalInfo(const Filter* filter, CaptureChannelInfo* answer) {
  return forms::GetStoredInputSignalInfo(filter, answer);
}

}  // namespace sd_family

// Explicit instantiation compiles every member defined by this point, including those no test
// calls, so the implementation headers must come first. Sources that include only the family's
// header link against these definitions.
template struct forms::CVideoCaptureFilter<sd_family::VideoFamily>;
template class forms::CCapturePinBase<sd_family::VideoFamily>;
template class forms::CVideoCapturePin<sd_family::VideoFamily>;
template struct forms::VideoFilterProperties<sd_family::VideoFamily>;
