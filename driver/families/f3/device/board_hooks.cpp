// Family 3's hooks in the shared forms beyond the two-part board's registers: the interrupt sources its models raise
// and the input rule the polling checks apply.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/input_rule.h"
#include "driver/families/f3/device/registers.h"

namespace family3 {

ULONG Device::InterruptEnableMask() {
  return reg::InterruptEnableMask(LoadShared(m_nVideoChannels), LoadShared(m_bHasAudio));
}

forms::InputVerdict Device::InputVerdictOf(ULONG width, ULONG height, ULONG interlaced) {
  return JudgeInput(m_nTransport, width, height, interlaced);
}

}  // namespace family3
