// Board family 5's input rule.
#include "driver/families/f5/device/input_rule.h"

#include "driver/families/f5/device/board_model.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/wide_input_rule.h"

namespace family5 {

// Refuses an input at the first of three tests it fails: geometry, size in the block,
// deliverability.
bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced) {
  if (!forms::wide::IsSupportedInputFormat(width, height, interlaced)) return false;
  // At two bytes a pixel, 4096 x 2560 needs 20971520 bytes, more than the 13590528 in front of the
  // audio area.
  if (forms::TransportFrameBytes(transport, width, height) > kLargestFrameBytes) return false;
  return forms::IsDeliverableGeometry(transport, width, height);
}

}  // namespace family5
