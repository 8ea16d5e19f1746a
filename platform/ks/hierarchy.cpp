// The object hierarchy as minidrivers walk it: parents, children, siblings, the objects behind an IRP, and the
// control mutex of any object.
#include <algorithm>

#include "platform/kernel/irql.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"

namespace platform {
namespace {

PVOID PublicOf(KsObjectHeader* header) {
  return header != nullptr ? reinterpret_cast<char*>(header) + sizeof(KsObjectHeader) : nullptr;
}

// The element after `current` in `list`, or the first one when `current` is null.
template <class T, class Visible>
T* NextIn(const std::vector<T*>& list, T* current, Visible visible) {
  auto it = current == nullptr ? list.begin() : std::find(list.begin(), list.end(), current);
  if (current != nullptr && it != list.end()) ++it;
  for (; it != list.end(); ++it)
    if (visible(*it)) return *it;
  return nullptr;
}

bool Published(FactoryRecord* factory) { return factory->published; }
bool Any(void*) { return true; }

}  // namespace
}  // namespace platform

EXTERN_C PVOID KsGetParent(PVOID object) {
  return platform::PublicOf(platform::KsHeaderOf(object, "KsGetParent")->parent);
}

EXTERN_C PKSDEVICE KsGetDevice(PVOID object) {
  platform::KsObjectHeader* header = platform::KsHeaderOf(object, "KsGetDevice");
  while (header->kind != platform::KsObjectKind::kDevice) header = header->parent;
  return static_cast<PKSDEVICE>(platform::PublicOf(header));
}

EXTERN_C PVOID KsGetFirstChild(PVOID object) {
  platform::KsObjectHeader* header = platform::KsHeaderOf(object, "KsGetFirstChild");
  if (header->kind == platform::KsObjectKind::kDevice) {
    auto* device = static_cast<platform::DeviceRecord*>(header->record);
    std::lock_guard<std::mutex> guard(device->treeLock);
    platform::FactoryRecord* first = platform::NextIn<platform::FactoryRecord>(device->factories, nullptr, platform::Published);
    return first != nullptr ? &first->ks.object : nullptr;
  }
  if (header->kind == platform::KsObjectKind::kFilterFactory) {
    auto* factory = static_cast<platform::FactoryRecord*>(header->record);
    std::lock_guard<std::mutex> guard(factory->device->treeLock);
    platform::FilterRecord* first = platform::NextIn<platform::FilterRecord>(factory->filters, nullptr, platform::Any);
    return first != nullptr ? &first->ks.object : nullptr;
  }
  return nullptr;
}

EXTERN_C PVOID KsGetNextSibling(PVOID object) {
  platform::KsObjectHeader* header = platform::KsHeaderOf(object, "KsGetNextSibling");
  switch (header->kind) {
    case platform::KsObjectKind::kFilterFactory: {
      auto* factory = static_cast<platform::FactoryRecord*>(header->record);
      std::lock_guard<std::mutex> guard(factory->device->treeLock);
      platform::FactoryRecord* next = platform::NextIn(factory->device->factories, factory, platform::Published);
      return next != nullptr ? &next->ks.object : nullptr;
    }
    case platform::KsObjectKind::kFilter: {
      auto* filter = static_cast<platform::FilterRecord*>(header->record);
      std::lock_guard<std::mutex> guard(filter->device->treeLock);
      platform::FilterRecord* next = platform::NextIn(filter->factory->filters, filter, platform::Any);
      return next != nullptr ? &next->ks.object : nullptr;
    }
    case platform::KsObjectKind::kPin:
      return KsPinGetNextSiblingPin(static_cast<PKSPIN>(object));
    default:
      return nullptr;
  }
}

EXTERN_C PKSFILTER KsPinGetParentFilter(PKSPIN pin) {
  return &platform::PinRecordOf(pin, "KsPinGetParentFilter")->filter->ks.object;
}

EXTERN_C ULONG KsFilterGetChildPinCount(PKSFILTER filter, ULONG pinId) {
  platform::FilterRecord* record = platform::FilterRecordOf(filter, "KsFilterGetChildPinCount");
  std::lock_guard<std::mutex> guard(record->pinsLock);
  return pinId < record->pins.size() ? static_cast<ULONG>(record->pins[pinId].size()) : 0;
}

EXTERN_C PKSPIN KsFilterGetFirstChildPin(PKSFILTER filter, ULONG pinId) {
  platform::FilterRecord* record = platform::FilterRecordOf(filter, "KsFilterGetFirstChildPin");
  std::lock_guard<std::mutex> guard(record->pinsLock);
  if (pinId >= record->pins.size() || record->pins[pinId].empty()) return nullptr;
  return &record->pins[pinId].front()->ks.object;
}

EXTERN_C PKSPIN KsPinGetNextSiblingPin(PKSPIN pin) {
  platform::PinRecord* record = platform::PinRecordOf(pin, "KsPinGetNextSiblingPin");
  platform::FilterRecord* filter = record->filter;
  std::lock_guard<std::mutex> guard(filter->pinsLock);
  platform::PinRecord* next = platform::NextIn(filter->pins[pin->Id], record, platform::Any);
  return next != nullptr ? &next->ks.object : nullptr;
}

EXTERN_C PKSFILTER KsGetFilterFromIrp(PIRP irp) {
  platform::FileObject* file = platform::FileObjectOfIrp(irp);
  return file != nullptr && file->filter != nullptr ? &file->filter->ks.object : nullptr;
}

EXTERN_C PKSPIN KsGetPinFromIrp(PIRP irp) {
  platform::FileObject* file = platform::FileObjectOfIrp(irp);
  return file != nullptr && file->pin != nullptr ? &file->pin->ks.object : nullptr;
}

EXTERN_C KSOBJECTTYPE KsGetObjectTypeFromIrp(PIRP irp) {
  platform::FileObject* file = platform::FileObjectOfIrp(irp);
  if (file == nullptr) return KsObjectTypeDevice;
  return file->kind == platform::FileKind::kPin ? KsObjectTypePin : KsObjectTypeFilter;
}

EXTERN_C void KsAcquireControl(PVOID object) {
  platform::KsHeaderOf(object, "KsAcquireControl")->control->Acquire("KsAcquireControl");
}

EXTERN_C void KsReleaseControl(PVOID object) {
  platform::KsHeaderOf(object, "KsReleaseControl")->control->Release("KsReleaseControl");
}
