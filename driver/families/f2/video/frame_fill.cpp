// The frame fill of board family 2: the snapshot fill over family 2's description.
#include "driver/families/f2/video/video_pin.h"
#include "driver/forms/video/snapshot_fill_impl.h"

namespace family2 {

LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch) {
  return forms::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

}  // namespace family2
