// The video forms compiled once for board family 4: its filter, pins, pacing, drain-event pin states, processing
// with the last-frame cache, and properties.
#include "driver/families/f4/video/video_filter.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/drain_pin_states_impl.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

template struct forms::CVideoCaptureFilter<family4::VideoFamily>;
template class forms::CCapturePinBase<family4::VideoFamily>;
template class forms::CVideoCapturePin<family4::VideoFamily>;
template struct forms::VideoFilterProperties<family4::VideoFamily>;
