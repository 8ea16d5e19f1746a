// Filter factories: a descriptor published under a reference string as device interfaces of its categories.
#pragma once

#include <string>
#include <vector>

#include "ks.h"
#include "platform/ks/ks_device.h"

namespace platform {

struct FilterRecord;

struct FactoryRecord {
  explicit FactoryRecord(DeviceRecord& owner) : bag(owner.mutex), device(&owner) {}
  KsObject<KSFILTERFACTORY> ks;
  ObjectBag bag;
  DeviceRecord* device;
  std::u16string referenceString;
  ULONG createItemFlags = 0;
  bool published = true;         // the create item exists: new filters may be opened
  bool interfacesWanted = true;  // KsFilterFactorySetDeviceClassesState
  std::vector<std::u16string> links;  // one symbolic link per category, in descriptor order
  std::u16string firstLink;           // storage behind `symbolicLink`
  UNICODE_STRING symbolicLink{};
  std::vector<FilterRecord*> filters;  // open filters; guarded by the device's treeLock
};

FactoryRecord* FactoryRecordOf(PKSFILTERFACTORY factory, const char* call);

// Interfaces are enabled while the device is started and present and the factory published and wanted.
void ApplyInterfaceStates(DeviceRecord* device);
// The create items go: those made with KSCREATE_ITEM_FREEONSTOP at IRP_MN_STOP_DEVICE, all at removal. Factories
// whose filters are still open live on, unpublished, until the last of them closes.
void RetireFactoriesOnStop(DeviceRecord* device);
void RetireAllFactories(DeviceRecord* device);

// Registers a new filter of the published factory named `referenceString` (case-insensitive). Returns nullptr when
// no such factory is published. The caller creates the filter and calls ForgetFilter if that fails.
FactoryRecord* AdoptFilter(DeviceRecord* device, const std::u16string& referenceString, FilterRecord* filter);
// Removes a closed (or never created) filter from its factory, destroying a retired factory left without filters.
void ForgetFilter(FactoryRecord* factory, FilterRecord* filter);

}  // namespace platform
