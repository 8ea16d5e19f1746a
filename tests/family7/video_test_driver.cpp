// A driver that binds every board it is given through family 7's own device-callback table.
#include "driver/families/f7/device_dispatch.h"
#include "tests/family7/video_board.h"

namespace family7_video_testing {
namespace {

constexpr KSDEVICE_DESCRIPTOR kFamilyDescriptor = {
    .Dispatch = &family7::DeviceDispatch, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS FamilyEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kFamilyDescriptor);
}

}  // namespace

PDRIVER_INITIALIZE FamilyDriverEntry() { return FamilyEntry; }

}  // namespace family7_video_testing
