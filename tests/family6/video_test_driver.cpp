// A driver that binds every board it is given through family 6's own device-callback table.
#include "driver/families/f6/device_dispatch.h"
#include "tests/family6/video_board.h"

namespace family6_video_testing {
namespace {

constexpr KSDEVICE_DESCRIPTOR kFamilyDescriptor = {
    .Dispatch = &family6::DeviceDispatch, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS FamilyEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kFamilyDescriptor);
}

}  // namespace

PDRIVER_INITIALIZE FamilyDriverEntry() { return FamilyEntry; }

}  // namespace family6_video_testing
