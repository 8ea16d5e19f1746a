// Family 4's hooks in the shared forms beyond the two-part board's registers: where each part lands and how long it
// is in each block, the interrupt sources the board raises and the input rule the polling checks apply.
#include "driver/common/shared_word.h"
#include "driver/families/f4/device/device.h"
#include "driver/families/f4/device/input_rule.h"
#include "driver/families/f4/device/registers.h"

namespace family4 {

PUCHAR Device::PartSource(ULONG ch, bool firstPart) {
  return m_pbyVideoBuffer[firstPart ? FirstPartBlock(ch) : SecondPartBlock(ch)];
}

// Even blocks hold a channel's first part, odd blocks the rest.
ULONG Device::PartLengthOfBlock(ULONG block) {
  const forms::FrameSplit& split = m_FrameSplit[block / 2];
  return block % 2 == 0 ? LoadShared(split.FirstLength) : LoadShared(split.SecondLength);
}

// The split was stored just before: the second length is read from it, word by word as the work item reads it.
void Device::ProgramPartLength(ULONG ch, ULONG firstLength) {
  WriteRegister(forms::reg::PartLength(FirstPartBlock(ch)), firstLength / 16);
  WriteRegister(forms::reg::PartLength(SecondPartBlock(ch)), LoadShared(m_FrameSplit[ch].SecondLength) / 16);
}

ULONG Device::InterruptEnableMask() { return reg::kInterruptEnableMask; }

bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  return family4::AcceptsInput(m_nTransport, width, height, interlaced);
}

}  // namespace family4
