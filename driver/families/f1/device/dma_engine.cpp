// Family 1's answers to the capture-engine forms: the interrupt sources of the board's channels, and the rundown
// reference around channel starts and stops.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

ULONG Device::InterruptEnableMask() { return reg::InterruptEnableMask(m_nVideoChannels, m_nLineIn); }

// Channel start and stop run on applications' threads: each holds a rundown reference while it touches the board,
// so that teardown, which waits for the references before it drains the engine and unmaps the registers, never
// pulls the window from under it.
bool Device::BeginBoardAccess() { return ExAcquireRundownProtection(&m_RundownRef); }

void Device::EndBoardAccess() { ExReleaseRundownProtection(&m_RundownRef); }

}  // namespace family1
