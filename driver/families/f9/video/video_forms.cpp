// The video forms compiled once for board family 9: its filter, pins, pacing, reference pin states of the
// standard-definition kind, processing and properties.
#include "driver/families/f9/video/video_filter.h"
#include "driver/families/f9/video/video_pin.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/reference_pin_states_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

template struct forms::CVideoCaptureFilter<family9::VideoFamily>;
template class forms::CCapturePinBase<family9::VideoFamily>;
template class forms::CVideoCapturePin<family9::VideoFamily>;
template struct forms::VideoFilterProperties<family9::VideoFamily>;
