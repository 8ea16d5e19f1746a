// A board's Device context as Add makes it: zeroed non-paged pool that the KSDEVICE's object bag owns and frees with
// the KSDEVICE, attached as the KSDEVICE's Context once the bag holds it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"

namespace forms {

constexpr ULONG kDeviceContextTag = PoolTag("KCNw");

inline void FreeDeviceContext(PVOID context) { ExFreePoolWithTag(context, kDeviceContextTag); }

// A zeroed Device, or null when the pool has none.
template <class Device>
Device* AllocateDeviceContext() {
  auto* device = static_cast<Device*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Device), kDeviceContextTag));
  if (device != nullptr) RtlZeroMemory(device, sizeof(Device));
  return device;
}

// Hands `device` to the KSDEVICE's object bag and makes it the Context; when the bag refuses it, frees it and returns
// the bag's status, leaving the Context unset.
inline NTSTATUS AttachDeviceContext(PKSDEVICE ksDevice, PVOID device) {
  KsAcquireDevice(ksDevice);
  const NTSTATUS status = KsAddItemToObjectBag(ksDevice->Bag, device, FreeDeviceContext);
  KsReleaseDevice(ksDevice);
  if (!NT_SUCCESS(status)) {
    FreeDeviceContext(device);
    return status;
  }
  ksDevice->Context = device;
  return STATUS_SUCCESS;
}

}  // namespace forms
