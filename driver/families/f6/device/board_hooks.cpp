// Family 6's hooks in the shared forms: the interrupt sources its board raises, and the polling checks' input rule
// and output step.
#include "driver/common/shared_word.h"
#include "driver/families/f6/device/device.h"
#include "driver/families/f6/device/input_rule.h"
#include "driver/families/f6/device/registers.h"

namespace family6 {

ULONG Device::InterruptEnableMask() { return reg::InterruptEnableMask(LoadShared(m_nVideoChannels)); }

bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  return family6::AcceptsInput(m_nTransport, width, height, interlaced);
}

// The board scales to the output the running pin published; an idle channel has none, and its input is checked all
// the same.
bool Device::KeepsOutputInStep(ULONG ch) { return LoadShared(m_bVideoRunning[ch]) != 0; }

}  // namespace family6
