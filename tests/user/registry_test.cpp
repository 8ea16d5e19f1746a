// The device hardware key from the application side (SetupDiOpenDevRegKey, Reg*) and the round trip to what the
// driver reads at its next filter open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/registry_bridge.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/user/ks_app.h"

namespace {

class DeviceRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = SetupDiGetClassDevsW(&KSCATEGORY_CAPTURE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set_, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set_, nullptr, &KSCATEGORY_CAPTURE, 0, &data));
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailW(set_, &data, nullptr, 0, &required, nullptr);
    std::vector<uint64_t> storage((required + 7) / 8);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    device_.cbSize = sizeof device_;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set_, &data, detail, required, nullptr, &device_));
    path_ = detail->DevicePath;
  }
  void TearDown() override { SetupDiDestroyDeviceInfoList(set_); }
  HKEY Open(REGSAM access) {
    return SetupDiOpenDevRegKey(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, access);
  }
  // Opens and closes a filter: its Create reads the settings value.
  int64_t SettingsTheDriverReads() {
    CloseHandle(ks_app::OpenFilter(path_));
    return ks_test::LastSettingsRead();
  }

  ks_test::Rig rig_{1};
  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_{};
  std::wstring path_;
};

TEST_F(DeviceRegistry, AValueSavedByTheApplicationIsWhatTheDriverReadsNext) {
  EXPECT_EQ(SettingsTheDriverReads(), -1);
  HKEY key = Open(KEY_SET_VALUE);
  ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
  const DWORD value = 5;
  ASSERT_EQ(RegSetValueExW(key, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SettingsTheDriverReads(), 5);

  // Eight bytes do not fit the driver's 16-byte answer: it falls back to its default.
  key = Open(KEY_SET_VALUE);
  const ULONGLONG wide = 5;
  RegSetValueExW(key, L"TesselSettings", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide);
  RegCloseKey(key);
  EXPECT_EQ(SettingsTheDriverReads(), -1);
}

TEST_F(DeviceRegistry, QueriesFollowTheSizeProtocol) {
  rig_.SetDeviceValue(0, u"TesselSettings", 3);
  HKEY key = Open(KEY_QUERY_VALUE);
  DWORD type = 0;
  DWORD bytes = 0;
  ASSERT_EQ(RegQueryValueExW(key, L"TesselSettings", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(bytes, 4u);
  BYTE small[2];
  bytes = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, L"TesselSettings", nullptr, &type, small, &bytes), ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 4u);
  DWORD value = 0;
  bytes = sizeof value;
  ASSERT_EQ(RegQueryValueExW(key, L"TesselSettings", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(RegQueryValueExW(key, L"Absent", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes),
            ERROR_FILE_NOT_FOUND);
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"TesselSettings", &reserved, &type, nullptr, &bytes), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(DeviceRegistry, WritesNeedTheRightAndTheRegistrysConsent) {
  const DWORD value = 1;
  HKEY reader = Open(KEY_QUERY_VALUE);
  EXPECT_EQ(RegSetValueExW(reader, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_ACCESS_DENIED);
  RegCloseKey(reader);
  platform::DenyDeviceRegistryWrites(rig_.DevInst(0), true);
  HKEY writer = Open(KEY_SET_VALUE);
  EXPECT_EQ(RegSetValueExW(writer, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_ACCESS_DENIED);
  RegCloseKey(writer);
  platform::DenyDeviceRegistryWrites(rig_.DevInst(0), false);

  platform::FailNextDeviceRegistryOpens(1);
  EXPECT_EQ(Open(KEY_QUERY_VALUE), static_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetupDiOpenDevRegKey(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_QUERY_VALUE),
            static_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

struct StringCase {
  const char* name;
  DWORD type;
  std::wstring text;     // as the application writes it, terminating nulls included
  std::u16string stored;  // the UTF-16 the registry must hold
};

// String values are stored as UTF-16 and their sizes are reported in UTF-16 bytes, as Windows reports them, while
// the characters reach the application in its own wchar_t.
TEST_F(DeviceRegistry, StringValuesAreStoredAndSizedAsUtf16AndReadBackInTheApplicationsWidth) {
  using namespace std::string_literals;
  const StringCase cases[] = {
      {"REG_SZ", REG_SZ, L"abc\0"s, u"abc\0"s},
      {"empty REG_SZ", REG_SZ, L"\0"s, u"\0"s},
      {"REG_SZ beyond the basic plane: one character, two UTF-16 units", REG_SZ, L"a\U0001F600\0"s,
       u"a\U0001F600\0"s},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, L"%SystemRoot%\\ostrel\0"s, u"%SystemRoot%\\ostrel\0"s},
      {"REG_MULTI_SZ", REG_MULTI_SZ, L"one\0two\0\0"s, u"one\0two\0\0"s},
  };
  HKEY key = Open(KEY_SET_VALUE | KEY_QUERY_VALUE);
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto utf16Bytes = static_cast<DWORD>(c.stored.size() * sizeof(char16_t));
    ASSERT_EQ(RegSetValueExW(key, L"Name", 0, c.type, reinterpret_cast<const BYTE*>(c.text.data()),
                             static_cast<DWORD>(c.text.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    uint32_t storedType = 0;
    std::vector<uint8_t> stored;
    ASSERT_TRUE(platform::ReadDeviceRegistryValue(rig_.DevInst(0), u"Name", &storedType, &stored));
    EXPECT_EQ(storedType, c.type);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored.data()), stored.size() / sizeof(char16_t)),
              c.stored);

    DWORD type = REG_NONE;
    DWORD bytes = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, utf16Bytes);

    // A buffer of the reported bytes cannot take the application's wider characters: more data, the same count.
    std::vector<uint8_t> tooSmall(utf16Bytes);
    bytes = utf16Bytes;
    EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, tooSmall.data(), &bytes), ERROR_MORE_DATA);
    EXPECT_EQ(bytes, utf16Bytes);

    // Room for (reported bytes / 2) characters always holds the value; the count is again in UTF-16 bytes.
    std::wstring back(utf16Bytes / 2, L'#');
    bytes = static_cast<DWORD>(back.size() * sizeof(wchar_t));
    ASSERT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(back.data()), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(bytes, utf16Bytes);
    EXPECT_EQ(back.substr(0, c.text.size()), c.text);
  }
  RegCloseKey(key);
}

}  // namespace
