// Board family 9's input rule.
#include "driver/families/f9/device/device.h"
#include "driver/forms/device/frame_split.h"
#include "driver/lib/ks/input_geometry.h"

namespace family9 {

// Progressive up to 1920 x 1200 or the 1920 x 540, 720 x 288 and 720 x 240 fields, whose frame in the board's
// transport fits the channel's block in front of its audio reserve and whose parts each hold the delivery's
// sentinel. 1920 x 1200 therefore passes in the packed transports (3,456,000 and 2,880,000 bytes) but not in YUY2
// (4,608,000 bytes): the board would cut such a frame short, and the delivery would read past what it wrote. Any
// other input, a size of 0 with the signal bit set among them, shows as no signal. Since every taken frame fits the
// block, no pairing of one geometry's part length with another's can reach past the block or a capture buffer.
bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  if (!IsSupportedInputFormat(width, height, interlaced)) return false;
  if (forms::TransportFrameBytes(m_nTransport, width, height) > Description::kLargestFrameBytes) return false;
  return forms::IsDeliverableGeometry(m_nTransport, width, height);
}

}  // namespace family9
