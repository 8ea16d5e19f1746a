// Board family 4's input rule.
#include "driver/families/f4/device/input_rule.h"

#include "driver/families/f4/device/board_model.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/wide_input_rule.h"

namespace family4 {

bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced) {
  if (!forms::wide::IsSupportedInputFormat(width, height, interlaced)) return false;
  // The rule is given no channel, so it splits as channel 0; a part over 9,416,704 bytes would
  // reach into its block's audio area, so the input is refused.
  if (!PartsFitBlocks(forms::SplitFrame(transport, 0, width, height))) return false;
  return forms::IsDeliverableGeometry(transport, width, height);
}

}  // namespace family4
