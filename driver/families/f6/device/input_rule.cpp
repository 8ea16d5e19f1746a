// Board family 6's input rule.
#include "driver/families/f6/device/input_rule.h"

#include "driver/forms/device/frame_split.h"
#include "driver/lib/ks/input_geometry.h"

namespace family6 {

bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced) {
  // Height is lines per field when interlaced, so 1080-line interlaced input arrives as 540.
  // Unsupported formats never reach the geometry test.
  return IsSupportedInputFormat(width, height, interlaced) && forms::IsDeliverableGeometry(transport, width, height);
}

}  // namespace family6
