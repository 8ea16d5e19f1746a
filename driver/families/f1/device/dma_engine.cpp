// Family 1's answers to the DMA-block and capture-engine forms: a block per video channel, the interrupt sources of
// the board's channels, the reset's end of a wait for a new split, and the rundown reference around channel starts
// and stops.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

// Block i holds video channel i's frames; the board reads its first-part length as each frame begins.
ULONG Device::PartLengthOfBlock(ULONG i) { return m_FrameSplit[i].FirstLength; }

ULONG Device::InterruptEnableMask() { return reg::InterruptEnableMask(m_nVideoChannels, m_nLineIn); }

// The reset restarts the board's frame numbering, and every frame after it begins at the part lengths just
// programmed: no wait for a new split outlives it.
void Device::OnEngineReset() {
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) StoreShared(m_bAwaitNewSplit[ch], 0);
}

// Channel start and stop run on applications' threads: each holds a rundown reference while it touches the board,
// so that teardown, which waits for the references before it drains the engine and unmaps the registers, never
// pulls the window from under it.
bool Device::BeginBoardAccess() { return ExAcquireRundownProtection(&m_RundownRef); }

void Device::EndBoardAccess() { ExReleaseRundownProtection(&m_RundownRef); }

}  // namespace family1
