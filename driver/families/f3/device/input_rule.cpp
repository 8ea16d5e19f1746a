// Board family 3's input rule.
#include "driver/families/f3/device/input_rule.h"

#include "driver/forms/device/frame_split.h"

namespace family3 {
namespace {

constexpr ULONG kLargestWidth = 1024;
constexpr ULONG kLargestHeight = 768;

bool IsHeldGeometry(ULONG width, ULONG height, ULONG interlaced) {
  if (width == 0 || height == 0) return false;
  if (!interlaced) return width <= kLargestWidth && height <= kLargestHeight;
  // Heights count one field, so 720 x 288 passes while an interlaced 720 x 480 is refused.
  return width == 720 && (height == 288 || height == 240);
}

}  // namespace

InputVerdict JudgeInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced) {
  // Tested before the held sizes: those take interlaced input only at 720 wide, so a 1920 x 540
  // field would otherwise come back Refused.
  if (interlaced && width == 1920 && height == 540) return InputVerdict::KeepPrevious;
  if (!IsHeldGeometry(width, height, interlaced)) return InputVerdict::Refused;
  return forms::IsDeliverableGeometry(transport, width, height) ? InputVerdict::Accepted : InputVerdict::Refused;
}

}  // namespace family3
