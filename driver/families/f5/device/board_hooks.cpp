// Family 5's hooks in the shared forms: the interrupt sources its board raises, and the polling checks' input rule,
// detected format and the step of a board without extended status.
#include "driver/common/shared_word.h"
#include "driver/families/f5/device/detected_format.h"
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/device/input_rule.h"
#include "driver/families/f5/device/registers.h"

namespace family5 {

ULONG Device::InterruptEnableMask() { return reg::InterruptEnableMask(LoadShared(m_nVideoChannels)); }

bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  return family5::AcceptsInput(m_nTransport, width, height, interlaced);
}

// Called on every check the board answers, after the lost test: a channel's input is known whether it runs or not.
// The size and the status are read again only in D0 with the signal present. A board lost during these reads keeps
// the last word, as one lost before them does.
void Device::PublishInputStatus(ULONG ch, ULONG status) {
  ULONG detected = 0;
  if ((status & forms::reg::InputPresentBit(ch)) != 0 &&
      LoadShared(m_dwPowerState) == static_cast<LONG>(forms::kPowerD0)) {
    const ULONG size = ReadRegister(forms::reg::InputSize(ch));
    const ULONG again = ReadRegister(forms::reg::kInputStatus);
    if (IsLost()) return;
    detected = DetectedFormatOf(m_nTransport, ch, status, size, again);
  }
  InterlockedExchange(&m_dwDetectedFormat[ch], static_cast<LONG>(detected));
}

// Without extended status the input rate is still read on every check, and a channel that does not run shows no
// signal.
bool Device::BasicInputCheck(ULONG ch, ChannelFormat& current) {
  const ULONG rate = ReadRegister(forms::reg::InputRate(ch));
  if (IsLost()) return false;
  StoreShared(current.InputRate, rate);
  if (!LoadShared(m_bVideoRunning[ch])) return false;
  StoreShared(current.Hdcp, 0);
  return true;
}

}  // namespace family5
