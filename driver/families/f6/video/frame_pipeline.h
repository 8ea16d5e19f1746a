// Board family 6's two-stage frame pipeline: the next captured frame rendered as a YUY2 frame of the output size in
// the pin's own work frame, then converted into the application's buffer. The entry points the video forms call
// (FillVideoFrame, RefuseOutput) are declared with the family's video description; this is the first stage alone.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/video/video_family.h"
#include "driver/forms/video/video_pin.h"

namespace family6 {

// Takes the first full capture buffer of the pin's slot on `channel` from the pin's read index and renders its frame
// as a tight YUY2 frame of width x height into the pin's work frame m_pYuy2Frame: decoded or de-interlaced, scaled or
// turned to portrait, then adjusted by the channel's picture controls. The frame's geometry is the one recorded with
// its buffer at delivery. Every buffer taken goes back to the capture side, rendered or refused. At a fixed rate, with
// no new frame, the work frame still holds the last frame the pin produced, which goes out again. Returns
// kFillWritten (the work frame holds the frame to send), kFillNothingNew (no frame to send) or kFillMessage (no
// signal, a recorded geometry the pipeline cannot take, or a work frame the route needs is missing).
LONG RenderFrameYUY2(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, LONG width, LONG height);

}  // namespace family6
