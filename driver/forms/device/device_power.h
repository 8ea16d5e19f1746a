// A board's device power state and the power changes the class driver passes on: a low-power state is recorded (the
// board reads all ones there without being gone) and the way back to D0 runs the family's power-up.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"

namespace forms {

constexpr ULONG kPowerD0 = 1;

// The family's Device derives from this form and gives it PowerUp() (CaptureEngineControl's, or a test device's own):
// the engine runs again and running channels get their enable bits back. m_dwPowerState starts at kPowerD0 at Add.
template <class Device>
struct DevicePower {
  volatile LONG m_dwPowerState;  // a DEVICE_POWER_STATE: 1 = D0; 2, 3 and 4 (D1 to D3) are low power

  void PnpPowerSet(DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
    if (to == PowerDeviceD0 && IsLowPower(from)) {
      if (from == PowerDeviceD3)
        DbgPrint("[ZR]PnpPowerSet enable :: To =%d,From=%d \n", to, from);
      else
        DbgPrint("[ZR]PnpPowerSet other :: To =%d,From=%d \n", to, from);
      StoreShared(m_dwPowerState, kPowerD0);
      static_cast<Device*>(this)->PowerUp();
    } else if (IsLowPower(to)) {
      // D1 and D2 are as unpowered as D3 for register access.
      StoreShared(m_dwPowerState, static_cast<LONG>(to));
      if (from == PowerDeviceD0 && to == PowerDeviceD3)
        DbgPrint("[ZR]PnpPowerSet Disable :: To =%d,From=%d \n", to, from);
      else
        DbgPrint("[ZR]PnpPowerSet other :: To =%d,From=%d \n", to, from);
    } else {
      DbgPrint("[ZR]PnpPowerSet other :: To =%d,From=%d \n", to, from);
    }
  }

 private:
  static bool IsLowPower(DEVICE_POWER_STATE state) { return state >= PowerDeviceD1 && state <= PowerDeviceD3; }
};

}  // namespace forms
