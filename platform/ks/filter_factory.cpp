// Filter factories: creation with a reference string, device interfaces per category, retirement of create items.
#include "platform/ks/filter_factory.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel/device_interface.h"
#include "platform/kernel/irql.h"

#ifndef STATUS_OBJECT_NAME_COLLISION
#define STATUS_OBJECT_NAME_COLLISION ((NTSTATUS)0xC0000035L)
#endif

namespace platform {
namespace {

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string GuidReference(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::u16string(text, text + 38);
}

// Takes the factory's create item and interfaces away. Tree lock held.
void RetireLocked(FactoryRecord* factory) {
  factory->published = false;
  for (const std::u16string& link : factory->links) UnregisterDeviceInterface(link);
  factory->links.clear();
}

void DestroyFactory(FactoryRecord* factory) {
  ControlMutex& mutex = factory->device->mutex;
  const bool held = mutex.HeldByCaller();
  if (!held) mutex.Acquire("filter factory teardown");
  factory->bag.FreeAll();
  if (!held) mutex.Release("filter factory teardown");
  factory->ks.header.magic = 0;
  delete factory;
}

// Retires the factories `which` selects; destroys those without open filters.
template <class Which>
ULONG Retire(DeviceRecord* device, Which which) {
  std::vector<FactoryRecord*> unused;
  ULONG retired = 0;
  {
    std::lock_guard<std::mutex> guard(device->treeLock);
    for (FactoryRecord* factory : device->factories) {
      if (!factory->published || !which(factory)) continue;
      RetireLocked(factory);
      ++retired;
      if (factory->filters.empty()) unused.push_back(factory);
    }
    std::erase_if(device->factories, [&](FactoryRecord* f) {
      return std::find(unused.begin(), unused.end(), f) != unused.end();
    });
  }
  for (FactoryRecord* factory : unused) DestroyFactory(factory);
  return retired;
}

}  // namespace

FactoryRecord* FactoryRecordOf(PKSFILTERFACTORY factory, const char* call) {
  return KsRecordOf<FactoryRecord>(factory, KsObjectKind::kFilterFactory, call);
}

void ApplyInterfaceStates(DeviceRecord* device) {
  const bool live = device->ks.object.Started && device->present;
  std::lock_guard<std::mutex> guard(device->treeLock);
  for (FactoryRecord* factory : device->factories)
    for (const std::u16string& link : factory->links) SetDeviceInterfaceState(link, live && factory->interfacesWanted);
}

void RetireFactoriesOnStop(DeviceRecord* device) {
  Retire(device, [](FactoryRecord* f) { return (f->createItemFlags & KSCREATE_ITEM_FREEONSTOP) != 0; });
}

void RetireAllFactories(DeviceRecord* device) {
  Retire(device, [](FactoryRecord*) { return true; });
}

FactoryRecord* AdoptFilter(DeviceRecord* device, const std::u16string& referenceString, FilterRecord* filter) {
  const std::u16string wanted = Folded(referenceString);
  std::lock_guard<std::mutex> guard(device->treeLock);
  for (FactoryRecord* factory : device->factories) {
    if (!factory->published || Folded(factory->referenceString) != wanted) continue;
    factory->filters.push_back(filter);
    return factory;
  }
  return nullptr;
}

void ForgetFilter(FactoryRecord* factory, FilterRecord* filter) {
  DeviceRecord* device = factory->device;
  bool destroy = false;
  {
    std::lock_guard<std::mutex> guard(device->treeLock);
    std::erase(factory->filters, filter);
    if (!factory->published && factory->filters.empty()) {
      std::erase(device->factories, factory);
      destroy = true;
    }
  }
  if (destroy) DestroyFactory(factory);
}

}  // namespace platform

EXTERN_C NTSTATUS KsCreateFilterFactory(PDEVICE_OBJECT deviceObject, const KSFILTER_DESCRIPTOR* descriptor,
                                        PWSTR refString, PSECURITY_DESCRIPTOR securityDescriptor,
                                        ULONG createItemFlags, PFNKSFILTERFACTORYPOWER sleepCallback,
                                        PFNKSFILTERFACTORYPOWER wakeCallback, PKSFILTERFACTORY* filterFactory) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsCreateFilterFactory");
  if (filterFactory != nullptr) *filterFactory = nullptr;
  if (descriptor == nullptr || descriptor->Version != KSFILTER_DESCRIPTOR_VERSION) return STATUS_INVALID_PARAMETER;
  if (descriptor->PinDescriptorsCount != 0 &&
      (descriptor->PinDescriptors == nullptr || descriptor->PinDescriptorSize < sizeof(KSPIN_DESCRIPTOR_EX)))
    return STATUS_INVALID_PARAMETER;
  std::u16string reference;
  if (refString != nullptr) reference = reinterpret_cast<const char16_t*>(refString);
  else if (descriptor->ReferenceGuid != nullptr) reference = platform::GuidReference(*descriptor->ReferenceGuid);
  else return STATUS_INVALID_PARAMETER;

  platform::DeviceRecord* device = platform::DeviceRecordOf(platform::KsDeviceOfFunctionalDevice(deviceObject));
  auto* factory = new platform::FactoryRecord(*device);
  platform::InitKsObject(factory->ks, platform::KsObjectKind::kFilterFactory, &device->ks.header, &device->mutex,
                         factory);
  factory->ks.object.FilterDescriptor = descriptor;
  factory->ks.object.Bag = &factory->bag;
  factory->ks.object.Context = device->ks.object.Context;
  factory->referenceString = reference;
  factory->createItemFlags = createItemFlags;
  {
    std::lock_guard<std::mutex> guard(device->treeLock);
    for (platform::FactoryRecord* other : device->factories) {
      if (other->published && platform::Folded(other->referenceString) == platform::Folded(reference)) {
        delete factory;
        return STATUS_OBJECT_NAME_COLLISION;
      }
    }
    for (ULONG i = 0; i < descriptor->CategoriesCount; ++i)
      factory->links.push_back(
          platform::RegisterDeviceInterface(device->ks.object.PhysicalDeviceObject, descriptor->Categories[i], reference));
    if (!factory->links.empty()) factory->firstLink = factory->links.front();
    factory->symbolicLink.Buffer = reinterpret_cast<PWSTR>(factory->firstLink.data());
    factory->symbolicLink.Length = static_cast<USHORT>(factory->firstLink.size() * sizeof(WCHAR));
    factory->symbolicLink.MaximumLength = factory->symbolicLink.Length;
    device->factories.push_back(factory);
  }
  platform::ApplyInterfaceStates(device);
  if (filterFactory != nullptr) *filterFactory = &factory->ks.object;
  return STATUS_SUCCESS;
}

EXTERN_C NTSTATUS KsFilterFactorySetDeviceClassesState(PKSFILTERFACTORY filterFactory, BOOLEAN newState) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsFilterFactorySetDeviceClassesState");
  platform::FactoryRecord* factory = platform::FactoryRecordOf(filterFactory, "KsFilterFactorySetDeviceClassesState");
  {
    std::lock_guard<std::mutex> guard(factory->device->treeLock);
    factory->interfacesWanted = newState != FALSE;
  }
  platform::ApplyInterfaceStates(factory->device);
  return STATUS_SUCCESS;
}

EXTERN_C PUNICODE_STRING KsFilterFactoryGetSymbolicLink(PKSFILTERFACTORY filterFactory) {
  return &platform::FactoryRecordOf(filterFactory, "KsFilterFactoryGetSymbolicLink")->symbolicLink;
}

EXTERN_C NTSTATUS KsFreeObjectCreateItemsByContext(KSDEVICE_HEADER header, PVOID context) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsFreeObjectCreateItemsByContext");
  platform::DeviceRecord* device = platform::DeviceRecordOfHeader(header, "KsFreeObjectCreateItemsByContext");
  ULONG freed = platform::Retire(device, [context](platform::FactoryRecord* f) { return &f->ks.object == context; });
  return freed != 0 ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}
