// The frame fill of board family 9: the reference fill over family 9's description.
#include "driver/families/f9/video/video_pin.h"
#include "driver/forms/video/reference_fill_impl.h"

namespace family9 {

LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch) {
  return forms::reference_fill::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

}  // namespace family9
