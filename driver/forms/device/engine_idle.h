// The capture engine's idle handshake at teardown: the engine is asked to finish its transfers and go idle, and
// REG_CONTROL is polled until its busy bit drops, every poll logged.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace forms {

// A board that stays busy costs 20000 polls of 10 us, and the caller goes on either way; a read of all ones (a board
// that no longer answers) ends the wait. `requestIdle` false skips the request (a board known to be gone).
template <class Device>
void RunIdleHandshake(Device& device, bool requestIdle) {
  constexpr ULONG kIdlePolls = 20000;
  constexpr ULONG kIdlePollUs = 10;
  DbgPrint("Check Busy in !!!\n");
  if (requestIdle) device.WriteRegister(reg::kControl, reg::kControlIdleRequest);
  for (ULONG poll = 0; poll < kIdlePolls; ++poll) {
    const ULONG control = device.ReadRegister(reg::kControl);
    DbgPrint("[ZR] Busy!!! statusreg =%X\n", control);
    if (control == reg::kAllOnes || (control & reg::kControlDmaBusy) == 0) break;
    device.BusyWaitUs(kIdlePollUs);
  }
  DbgPrint("[ZR]Check Busy out !!!\n");
}

}  // namespace forms
