// Add of a board family on the second-generation life cycle: the Device context in the KSDEVICE's object bag, zeroed,
// with its life cycle, the device forms' starting state and each channel's own, as the KSDEVICE's Context.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/device_context.h"

namespace forms {

// `Desc` is the family's description; the Device, over SecondGenerationDevice, gives OnAddChannel(ch): what a channel
// starts with beyond no signal, the starting format records and picture controls; and may give OnContextFree() (see
// FreeDeviceContextOf). `createFilterFactories` creates the
// board's filter factories at start.
template <class Desc, class Device>
NTSTATUS AddSecondGenerationDevice(PKSDEVICE ksDevice, typename Device::FilterFactoryCreator createFilterFactories) {
  Device* device = AllocateDeviceContext<Device>();
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  device->InitializeLifeCycle();
  device->InitializeCaptureDevice(ksDevice, createFilterFactories);
  for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) device->OnAddChannel(ch);

  return AttachDeviceContext(ksDevice, device, FreeDeviceContextOf<Device>);
}

}  // namespace forms
