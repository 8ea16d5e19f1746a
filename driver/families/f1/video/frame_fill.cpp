// The frame fill of board family 1: the reference fill over family 1's description.
#include "driver/families/f1/video/frame_fill.h"

#include "driver/families/f1/video/video_pin.h"
#include "driver/forms/video/reference_fill_impl.h"

namespace family1 {

LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch) {
  return forms::reference_fill::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

}  // namespace family1
