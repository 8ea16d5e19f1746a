// A board's Device context as Add makes it: zeroed non-paged pool that the KSDEVICE's object bag owns and frees with
// the KSDEVICE, attached as the KSDEVICE's Context once the bag holds it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"

namespace forms {

constexpr ULONG kDeviceContextTag = PoolTag("KCNw");

inline void FreeDeviceContext(PVOID context) { ExFreePoolWithTag(context, kDeviceContextTag); }

// The object bag's free callback of a Device: a Device that gives void OnContextFree() releases there what it still
// holds of its own (at PASSIVE_LEVEL, when the KSDEVICE goes), then its pool goes.
template <class Device>
void FreeDeviceContextOf(PVOID context) {
  if constexpr (requires(Device& device) { device.OnContextFree(); }) static_cast<Device*>(context)->OnContextFree();
  FreeDeviceContext(context);
}

// A zeroed Device, or null when the pool has none.
template <class Device>
Device* AllocateDeviceContext() {
  auto* device = static_cast<Device*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Device), kDeviceContextTag));
  if (device != nullptr) RtlZeroMemory(device, sizeof(Device));
  return device;
}

// Hands `device` to the KSDEVICE's object bag, which frees it with `free`, and makes it the Context; when the bag
// refuses it, frees it and returns the bag's status, leaving the Context unset.
inline NTSTATUS AttachDeviceContext(PKSDEVICE ksDevice, PVOID device, PFNKSFREE free = FreeDeviceContext) {
  KsAcquireDevice(ksDevice);
  const NTSTATUS status = KsAddItemToObjectBag(ksDevice->Bag, device, free);
  KsReleaseDevice(ksDevice);
  if (!NT_SUCCESS(status)) {
    free(device);
    return status;
  }
  ksDevice->Context = device;
  return STATUS_SUCCESS;
}

}  // namespace forms
