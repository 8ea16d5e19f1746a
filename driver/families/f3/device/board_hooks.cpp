// Family 3's registers as the shared forms read and program them: where each channel's frame parts land and what
// the board reports of them, the part lengths, the interrupt sources, what the engine's reset voids, and the input
// rule the polling checks apply.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/input_rule.h"
#include "driver/families/f3/device/registers.h"

namespace family3 {

PUCHAR Device::FrameBlock(ULONG ch) { return m_pbyVideoBuffer[ch]; }

// A lost board reads all ones: no match.
bool Device::BoardReportsGeometry(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
  const ULONG status = ReadRegister(forms::reg::kInputStatus);
  const ULONG size = ReadRegister(forms::reg::InputSize(ch));
  const ULONG reportedInterlaced = (status & forms::reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
  return (size & 0xFFFF) == width && size >> 16 == height && reportedInterlaced == interlaced;
}

bool Device::LatestPartIsSecondOf(ULONG ch, ULONG seq) {
  return (ReadRegister(reg::VideoPartStatus(ch)) & reg::kPartStatusMask) == seq << reg::kPartSequenceShift;
}

ULONG Device::LatestPartSequence(ULONG ch) {
  return (ReadRegister(reg::VideoPartStatus(ch)) >> reg::kPartSequenceShift) & reg::kPartSequenceMask;
}

// The board takes the length in units of 16 bytes.
void Device::ProgramPartLength(ULONG ch, ULONG firstLength) {
  WriteRegister(forms::reg::PartLength(ch), firstLength / 16);
}

// Block i holds channel i's parts, the first one at its start.
ULONG Device::PartLengthOfBlock(ULONG i) { return LoadShared(m_FrameSplit[i].FirstLength); }

ULONG Device::InterruptEnableMask() {
  return reg::InterruptEnableMask(LoadShared(m_nVideoChannels), LoadShared(m_bHasAudio));
}

// The reset restarts the board's frame numbering, and every frame after it begins at the part lengths just
// programmed: no wait for a new split outlives it.
void Device::OnEngineReset() {
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) StoreShared(m_bAwaitNewSplit[ch], 0);
}

forms::InputVerdict Device::InputVerdictOf(ULONG width, ULONG height, ULONG interlaced) {
  return JudgeInput(m_nTransport, width, height, interlaced);
}

}  // namespace family3
