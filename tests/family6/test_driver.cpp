// A driver that binds every board it is given to family 6's device side on the second-generation life cycle: with no
// filter factories, or through the family's device-callback table over stand-in video filters.
#include "driver/families/f6/device_dispatch.h"
#include "tests/family6/family6_fixture.h"

namespace family6_testing {
namespace {

constexpr KSDEVICE_DISPATCH kFamilyDispatch = family6::DeviceDispatchOver<StandInVideoFilters>();
constexpr KSDEVICE_DESCRIPTOR kFamilyDescriptor = {
    .Dispatch = &kFamilyDispatch, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS FamilyEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kFamilyDescriptor);
}

}  // namespace

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family6::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family6::PnpAdd, rig::NoFactories<Device>>::Entry;
  return FamilyEntry;
}

}  // namespace family6_testing
