// Filters: creation from a published factory, the Create and Close dispatches, and closing with the last pin.
#include "platform/ks/filter.h"

#include "platform/kernel/irql.h"
#include "platform/ks/file_objects.h"

namespace platform {
namespace {

const KSFILTER_DISPATCH* DispatchOf(FilterRecord* filter) { return filter->ks.object.Descriptor->Dispatch; }

void DestroyFilter(FilterRecord* filter) {
  filter->processing.Shutdown();
  FileObject* file = NewFileObject(FileKind::kFilter, filter->device);  // names the filter to its Close dispatch
  file->filter = filter;
  filter->control.Acquire("filter close");
  const KSFILTER_DISPATCH* dispatch = DispatchOf(filter);
  if (dispatch != nullptr && dispatch->Close != nullptr) {
    ClassIrp irp(IRP_MJ_CLOSE, file);
    if (irp.get() != nullptr) dispatch->Close(&filter->ks.object, irp.get());
  }
  filter->bag.FreeAll();
  filter->control.Release("filter close");
  DestroyFileObject(file);
  ForgetFilter(filter->factory, filter);
  filter->ks.header.magic = 0;
  delete filter;
}

}  // namespace

FilterRecord* FilterRecordOf(PKSFILTER filter, const char* call) {
  return KsRecordOf<FilterRecord>(filter, KsObjectKind::kFilter, call);
}

const KSPIN_DESCRIPTOR_EX* PinDescriptorOf(const KSFILTER_DESCRIPTOR* descriptor, ULONG pinId) {
  if (descriptor == nullptr || pinId >= descriptor->PinDescriptorsCount || descriptor->PinDescriptors == nullptr)
    return nullptr;
  return reinterpret_cast<const KSPIN_DESCRIPTOR_EX*>(reinterpret_cast<const UCHAR*>(descriptor->PinDescriptors) +
                                                      static_cast<size_t>(pinId) * descriptor->PinDescriptorSize);
}

NTSTATUS CreateFilter(DeviceRecord* device, const std::u16string& referenceString, FileObject* file) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "CreateFile on a filter");
  auto* filter = new FilterRecord(*device);
  FactoryRecord* factory = AdoptFilter(device, referenceString, filter);
  if (factory == nullptr) {
    delete filter;
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  filter->factory = factory;
  InitKsObject(filter->ks, KsObjectKind::kFilter, &factory->ks.header, &filter->control, filter);
  filter->ks.object.Descriptor = factory->ks.object.FilterDescriptor;
  filter->ks.object.Bag = &filter->bag;
  filter->ks.object.Context = factory->ks.object.Context;
  filter->pins.resize(filter->ks.object.Descriptor->PinDescriptorsCount);
  file->filter = filter;

  NTSTATUS status = STATUS_SUCCESS;
  filter->control.Acquire("filter create");
  const KSFILTER_DISPATCH* dispatch = DispatchOf(filter);
  if (dispatch != nullptr && dispatch->Create != nullptr) {
    ClassIrp irp(IRP_MJ_CREATE, file);
    status = irp.get() != nullptr ? dispatch->Create(&filter->ks.object, irp.get()) : STATUS_INSUFFICIENT_RESOURCES;
  }
  if (!NT_SUCCESS(status)) filter->bag.FreeAll();
  filter->control.Release("filter create");
  if (NT_SUCCESS(status)) return STATUS_SUCCESS;
  file->filter = nullptr;
  ForgetFilter(factory, filter);
  filter->ks.header.magic = 0;
  delete filter;
  return status;
}

void CloseFilterHandle(FilterRecord* filter) {
  {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    filter->handleOpen = false;
  }
  CloseFilterIfUnused(filter);
}

void CloseFilterIfUnused(FilterRecord* filter) {
  {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    if (filter->handleOpen || filter->closing) return;
    for (const std::vector<PinRecord*>& pins : filter->pins)
      if (!pins.empty()) return;
    filter->closing = true;
  }
  DestroyFilter(filter);
}

}  // namespace platform
