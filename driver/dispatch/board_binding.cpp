// The list that binds each added device to its board family; a binding lives in the device's object bag.
#include "driver/common/pool_tag.h"
#include "driver/dispatch/board_binding.h"
#include "driver/dispatch/board_dispatch.h"

namespace dispatch {
namespace {

constexpr ULONG kBindingTag = PoolTag("VyCr");

struct BoardBinding {
  LIST_ENTRY Link;
  PKSDEVICE Device;
  const KSDEVICE_DISPATCH* Family;
};

LIST_ENTRY g_BoardBindings;
KSPIN_LOCK g_BoardBindingsLock;

// The object-bag free callback: unlinks the binding and frees it.
void FreeBinding(PVOID item) {
  auto* binding = static_cast<BoardBinding*>(item);
  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&g_BoardBindingsLock);
  RemoveEntryList(&binding->Link);
  KeReleaseSpinLock(&g_BoardBindingsLock, irql);
  ExFreePoolWithTag(binding, kBindingTag);
}

}  // namespace

void InitializeBoardBindings() {
  g_BoardBindingsLock = 0;
  InitializeListHead(&g_BoardBindings);
}

const KSDEVICE_DISPATCH* FindBoundFamily(PKSDEVICE device) {
  const KSDEVICE_DISPATCH* family = nullptr;
  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&g_BoardBindingsLock);
  for (PLIST_ENTRY entry = g_BoardBindings.Flink; entry != &g_BoardBindings; entry = entry->Flink) {
    BoardBinding* binding = CONTAINING_RECORD(entry, BoardBinding, Link);
    if (binding->Device == device) {
      family = binding->Family;
      break;
    }
  }
  KeReleaseSpinLock(&g_BoardBindingsLock, irql);
  return family;
}

NTSTATUS BindDeviceToFamily(PKSDEVICE device, const KSDEVICE_DISPATCH* family) {
  auto* binding = static_cast<BoardBinding*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(BoardBinding), kBindingTag));
  if (binding == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  binding->Device = device;
  binding->Family = family;

  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&g_BoardBindingsLock);
  InsertTailList(&g_BoardBindings, &binding->Link);
  KeReleaseSpinLock(&g_BoardBindingsLock, irql);

  KsAcquireDevice(device);
  NTSTATUS status = KsAddItemToObjectBag(device->Bag, binding, FreeBinding);
  KsReleaseDevice(device);
  if (!NT_SUCCESS(status)) {
    FreeBinding(binding);
    return status;
  }

  status = family->Add(device);
  if (!NT_SUCCESS(status)) {
    KsAcquireDevice(device);
    KsRemoveItemFromObjectBag(device->Bag, binding, TRUE);
    KsReleaseDevice(device);
  }
  return status;
}

}  // namespace dispatch
