// A device's hardware key as drivers read it: IoOpenDeviceRegistryKey, ZwQueryValueKey's partial information by
// buffer size, access rights, and handle misuse.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include <cstring>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/registry_bridge.h"
#include "sim/board.h"
#include "tests/support/recording_dispatch.h"

namespace {

const KSDEVICE_DESCRIPTOR kDescriptor = {.Dispatch = &testing_support::kRecordingDispatch,
                                         .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS RecordingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kDescriptor);
}

std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

class DeviceKey : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetRecorded(); }
  HANDLE Open(ACCESS_MASK access) {
    HANDLE key = nullptr;
    EXPECT_EQ(IoOpenDeviceRegistryKey(pdo_, PLUGPLAY_REGKEY_DEVICE, access, &key), STATUS_SUCCESS);
    return key;
  }
  NTSTATUS Query(HANDLE key, PCWSTR name, void* buffer, ULONG length, ULONG* resultLength) {
    UNICODE_STRING value;
    RtlInitUnicodeString(&value, name);
    return ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, length, resultLength);
  }

  sim::Board board_{sim::FirstIdentityOfFamily(1)};
  platform::Machine machine_{RecordingDriverEntry};
  PDEVICE_OBJECT pdo_ = machine_.PhysicalDeviceOf(machine_.Plug(board_));
};

TEST_F(DeviceKey, PartialInformationAnswersByTheSizeOfTheBuffer) {
  const ULONG dword = 6;
  const ULONGLONG qword = 7;
  platform::SetDeviceRegistryValue(pdo_, u"TesselSettings", REG_DWORD, Bytes(&dword, sizeof dword));
  platform::SetDeviceRegistryValue(pdo_, u"Wide", REG_QWORD, Bytes(&qword, sizeof qword));
  HANDLE key = Open(KEY_QUERY_VALUE);
  union {
    KEY_VALUE_PARTIAL_INFORMATION info;
    UCHAR bytes[16];
  } answer{};
  ULONG length = 0;
  ASSERT_EQ(Query(key, L"tesselsettings", &answer, sizeof answer, &length), STATUS_SUCCESS) << "names ignore case";
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(answer.info.Type, static_cast<ULONG>(REG_DWORD));
  EXPECT_EQ(answer.info.DataLength, 4u);
  ULONG value = 0;
  std::memcpy(&value, answer.info.Data, sizeof value);
  EXPECT_EQ(value, 6u);

  EXPECT_EQ(Query(key, L"Wide", &answer, sizeof answer, &length), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(answer.info.Type, static_cast<ULONG>(REG_QWORD)) << "the header is filled when only the data is cut";
  EXPECT_EQ(answer.info.DataLength, 8u);
  EXPECT_EQ(Query(key, L"Wide", &answer, 8, &length), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(Query(key, L"Missing", &answer, sizeof answer, &length), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
}

TEST_F(DeviceKey, AccessRightsKeyKindsAndFailuresAreReported) {
  HANDLE reader = Open(KEY_QUERY_VALUE);
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, L"TesselSettings");
  ULONG value = 1;
  EXPECT_EQ(ZwSetValueKey(reader, &name, 0, REG_DWORD, &value, sizeof value), STATUS_ACCESS_DENIED);
  HANDLE writer = Open(KEY_SET_VALUE);
  EXPECT_EQ(ZwSetValueKey(writer, &name, 0, REG_DWORD, &value, sizeof value), STATUS_SUCCESS);
  ULONG length = 0;
  UCHAR answer[16];
  EXPECT_EQ(Query(writer, L"TesselSettings", answer, sizeof answer, &length), STATUS_ACCESS_DENIED);
  EXPECT_EQ(Query(reader, L"TesselSettings", answer, sizeof answer, &length), STATUS_SUCCESS);
  EXPECT_EQ(ZwQueryValueKey(reader, &name, KeyValueBasicInformation, answer, sizeof answer, &length),
            STATUS_INVALID_PARAMETER);
  ZwClose(reader);
  ZwClose(writer);

  HANDLE key = nullptr;
  EXPECT_EQ(IoOpenDeviceRegistryKey(pdo_, PLUGPLAY_REGKEY_DRIVER, KEY_READ, &key), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(IoOpenDeviceRegistryKey(pdo_->AttachedDevice, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key),
            STATUS_INVALID_DEVICE_REQUEST) << "only a physical device object has device keys";
  platform::FailNextDeviceRegistryOpens(1);
  EXPECT_EQ(IoOpenDeviceRegistryKey(pdo_, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key), STATUS_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
}

TEST(DeviceKeyDeathTest, AClosedKeyHandleIsNoLongerAKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        sim::Board board(sim::FirstIdentityOfFamily(1));
        platform::Machine machine(RecordingDriverEntry);
        HANDLE key = nullptr;
        IoOpenDeviceRegistryKey(machine.PhysicalDeviceOf(machine.Plug(board)), PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key);
        ZwClose(key);
        UNICODE_STRING name;
        RtlInitUnicodeString(&name, L"TesselSettings");
        ULONG length = 0;
        UCHAR answer[16];
        ZwQueryValueKey(key, &name, KeyValuePartialInformation, answer, sizeof answer, &length);
      },
      "not an open registry key handle");
}

}  // namespace
