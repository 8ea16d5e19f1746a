// The video forms compiled once for board family 6: its filter of one pin, the pin with the strict format
// negotiation and the single-pin state steps, pacing, processing and properties.
#include "driver/families/f6/video/video_filter.h"
#include "driver/families/f6/video/video_pin.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/reference_pin_states_impl.h"
#include "driver/forms/video/strict_pin_format_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

template struct forms::CVideoCaptureFilter<family6::VideoFamily>;
template class forms::CCapturePinBase<family6::VideoFamily>;
template class forms::CVideoCapturePin<family6::VideoFamily>;
template struct forms::VideoFilterProperties<family6::VideoFamily>;
