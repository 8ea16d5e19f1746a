// Board family 2's input rule.
#include "driver/families/f2/device/input_rule.h"

#include "driver/families/f2/device/frame_segments.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/wide_input_rule.h"

namespace family2 {

bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced) {
  if (!forms::wide::IsSupportedInputFormat(width, height, interlaced)) return false;
  ULONG lengths[kFrameSegmentCount];
  if (!SegmentLengthsOf(width, height, lengths)) return false;
  const ULONG sentinelReach = forms::TransportLineBytes(transport, width) + sizeof(ULONG);
  // Segments 0 to 2 decide this, since segment 3 is never programmed shorter than they are: a
  // frame under 8192 YUY2 bytes gives them c = 0 units, and a length of 0 fails in any transport.
  for (const ULONG length : lengths) {
    if (length < sentinelReach) return false;
  }
  return true;
}

}  // namespace family2
