// Device interfaces a driver registers itself: the link it is given (its own buffer, freed by the caller), the status
// of each state change, and an application's open of an interface that has no filter behind it.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include <string>

#include "platform/kernel/device_interface.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/ks/ks_bridge.h"
#include "sim/board.h"
#include "tests/support/recording_dispatch.h"

namespace {

// {5E1F0D2A-7C3B-4A61-9E25-0B8D4C6F1A37}: an interface class of the test's own.
constexpr GUID kControlClass = {0x5E1F0D2A, 0x7C3B, 0x4A61, {0x9E, 0x25, 0x0B, 0x8D, 0x4C, 0x6F, 0x1A, 0x37}};

const KSDEVICE_DESCRIPTOR kDescriptor = {.Dispatch = &testing_support::kRecordingDispatch,
                                         .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS RecordingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kDescriptor);
}

std::u16string TextOf(const UNICODE_STRING& string) {
  const auto* chars = reinterpret_cast<const char16_t*>(string.Buffer);
  return std::u16string(chars, chars + string.Length / sizeof(WCHAR));
}

TEST(DeviceInterface, ARegisteredInterfaceOpensOnlyWhileEnabledAndEachStateChangeHasItsStatus) {
  testing_support::ResetRecorded();
  sim::Board board{sim::PciIdentity{0x1E7B, 0x1106, 0, 1}};
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  ASSERT_EQ(machine.AddStatus(node), STATUS_SUCCESS);
  PDEVICE_OBJECT physical = machine.PhysicalDeviceOf(node);

  UNICODE_STRING reference;
  RtlInitUnicodeString(&reference, L"VyxCtrl");
  UNICODE_STRING link{};
  ASSERT_EQ(IoRegisterDeviceInterface(physical, &kControlClass, &reference, &link), STATUS_SUCCESS);
  const std::u16string path = TextOf(link);
  EXPECT_EQ(link.MaximumLength, link.Length + sizeof(WCHAR));
  EXPECT_EQ(path.substr(0, 4), u"\\\\?\\");
  EXPECT_EQ(path.substr(path.size() - 8), u"\\vyxctrl") << "the reference string ends the link";
  UNICODE_STRING again{};
  ASSERT_EQ(IoRegisterDeviceInterface(physical, &kControlClass, &reference, &again), STATUS_SUCCESS);
  EXPECT_EQ(TextOf(again), path) << "the same class and reference string are one interface";
  RtlFreeUnicodeString(&again);

  platform::KsFileId file = nullptr;
  EXPECT_EQ(platform::OpenKsFilter(path, &file), STATUS_OBJECT_NAME_NOT_FOUND) << "not enabled yet";
  const struct {
    BOOLEAN enable;
    NTSTATUS status;
  } changes[] = {{TRUE, STATUS_SUCCESS},
                 {TRUE, STATUS_OBJECT_NAME_EXISTS},
                 {FALSE, STATUS_SUCCESS},
                 {FALSE, STATUS_OBJECT_NAME_NOT_FOUND}};
  for (const auto& change : changes) {
    EXPECT_EQ(IoSetDeviceInterfaceState(&link, change.enable), change.status) << static_cast<int>(change.enable);
    if (change.enable) {
      // Enabled, the path leads to the device, but no create item answers to the reference string: the open fails.
      EXPECT_EQ(platform::OpenKsFilter(path, &file), STATUS_OBJECT_NAME_NOT_FOUND);
      EXPECT_EQ(file, nullptr);
    }
  }
  RtlFreeUnicodeString(&link);
  EXPECT_EQ(link.Buffer, nullptr);
  EXPECT_EQ(link.Length, 0);

  UNICODE_STRING unknown;
  RtlInitUnicodeString(&unknown, L"\\\\?\\no#such#interface");
  EXPECT_EQ(IoSetDeviceInterfaceState(&unknown, TRUE), STATUS_OBJECT_NAME_NOT_FOUND);
  UNICODE_STRING none{};
  EXPECT_EQ(IoRegisterDeviceInterface(nullptr, &kControlClass, &reference, &none), STATUS_INVALID_DEVICE_REQUEST);
  machine.Remove(node);
}

}  // namespace
