// The detected input format of a family-5 channel from the polling thread's reads.
#include "driver/families/f5/device/detected_format.h"

#include "driver/families/f5/device/input_rule.h"
#include "driver/forms/device/board_registers.h"

namespace family5 {

ULONG DetectedFormatOf(ULONG transport, ULONG ch, ULONG firstStatus, ULONG size, ULONG secondStatus) {
  namespace reg = forms::reg;
  const ULONG bits = reg::InputPresentBit(ch) | reg::InputInterlacedBit(ch);
  if ((firstStatus & reg::InputPresentBit(ch)) == 0 || (firstStatus & bits) != (secondStatus & bits)) return 0;
  const ULONG width = size & 0xFFFF;
  const ULONG height = size >> 16;
  const ULONG interlaced = (firstStatus & reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
  if (!AcceptsInput(transport, width, height, interlaced)) return 0;  // a size read of all ones among them
  return DetectedFormatWord(width, interlaced ? 2 * height : height);
}

}  // namespace family5
