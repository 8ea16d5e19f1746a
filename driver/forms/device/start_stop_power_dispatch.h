// The device-callback table of a board family with Add, Start, Stop and SetPower and nothing else (the second-
// generation life cycle and the older generation's boards), so the class driver's QueryRemove, Remove and
// SurpriseRemoval pass these boards by.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// `Device` is the family's Device (the KSDEVICE's Context once Add has run), with PnpStart(irp), PnpStop() and
// PnpPowerSet(to, from).
template <class Device>
struct StartStopPowerCallbacks {
  static NTSTATUS Start(PKSDEVICE ksDevice, PIRP irp, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
    return Of(ksDevice)->PnpStart(irp);
  }
  static void Stop(PKSDEVICE ksDevice, PIRP) { Of(ksDevice)->PnpStop(); }
  static void SetPower(PKSDEVICE ksDevice, PIRP, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
    Of(ksDevice)->PnpPowerSet(to, from);
  }

 private:
  static Device* Of(PKSDEVICE ksDevice) { return static_cast<Device*>(ksDevice->Context); }
};

// The family's table, with its Add: `constinit const KSDEVICE_DISPATCH x = StartStopPowerDispatch<Device, Add>();`
template <class Device, PFNKSDEVICECREATE Add>
constexpr KSDEVICE_DISPATCH StartStopPowerDispatch() {
  KSDEVICE_DISPATCH dispatch{};
  dispatch.Add = Add;
  dispatch.Start = StartStopPowerCallbacks<Device>::Start;
  dispatch.Stop = StartStopPowerCallbacks<Device>::Stop;
  dispatch.SetPower = StartStopPowerCallbacks<Device>::SetPower;
  return dispatch;
}

}  // namespace forms
