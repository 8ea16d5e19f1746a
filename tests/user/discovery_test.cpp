// Finding capture filters as an application does: SetupDi enumeration of KSCATEGORY_CAPTURE, the detail protocol,
// opening paths, and what removal and factory deletion do to the interfaces.
#include <gtest/gtest.h>

#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/user/ks_app.h"

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

TEST(Discovery, EachBoardPublishesOneCaptureInterfaceNamingItsDeviceAndReference) {
  ks_test::Rig rig(2);
  std::vector<ks_app::Interface> found = ks_app::Interfaces(KSCATEGORY_CAPTURE);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].path, found[1].path);
  EXPECT_NE(found[0].devInst, found[1].devInst);
  for (int board = 0; board < 2; ++board) {
    const ks_app::Interface& entry = found[board];
    EXPECT_EQ(entry.devInst, rig.DevInst(board));
    EXPECT_EQ(entry.path.rfind(L"\\\\?\\pci#ven_", 0), 0u) << entry.path;
    EXPECT_NE(entry.path.find(L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\"), std::wstring::npos) << entry.path;
    EXPECT_EQ(entry.path.substr(entry.path.rfind(L'\\') + 1), Lower(Wide(ks_test::ReferenceOf(board))));
  }
  // The video category lists the same filters under their own paths.
  std::vector<ks_app::Interface> video = ks_app::Interfaces(KSCATEGORY_VIDEO);
  ASSERT_EQ(video.size(), 2u);
  EXPECT_NE(video[0].path, found[0].path);
  EXPECT_EQ(video[0].devInst, found[0].devInst);
}

TEST(Discovery, OpeningAPathCreatesAFilterAndPathsAreCaseInsensitive) {
  ks_test::Rig rig(1);
  std::vector<ks_app::Interface> found = ks_app::Interfaces(KSCATEGORY_CAPTURE);
  ASSERT_EQ(found.size(), 1u);
  std::wstring upper = found[0].path;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  HANDLE filter = ks_app::OpenFilter(upper);
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ks_test::DriverCalls(), (std::vector<std::string>{"filter create settings=-1"}));
  EXPECT_TRUE(CloseHandle(filter));
  EXPECT_EQ(ks_test::DriverCalls().back(), "filter close");

  EXPECT_EQ(ks_app::OpenFilter(found[0].path + L"x"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Discovery, DetailFollowsTheTwoCallSizeProtocolAndChecksStructureSizes) {
  ks_test::Rig rig(1);
  HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_CAPTURE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data - 1;
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_CAPTURE, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_CAPTURE, 0, &data));
  EXPECT_EQ(data.Flags, static_cast<DWORD>(SPINT_ACTIVE));
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_CAPTURE, 1, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));

  DWORD required = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(required, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath));
  std::vector<uint64_t> storage((required + 7) / 8);
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
  detail->cbSize = required;  // the buffer's size instead of the structure's: refused, as on Windows
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required - 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &device));
  EXPECT_EQ((std::wcslen(detail->DevicePath) + 1) * sizeof(WCHAR) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath),
            required);
  EXPECT_EQ(device.DevInst, rig.DevInst(0));
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
}

TEST(Discovery, DeletedFactoryDisablesItsInterfaceWhileAnOpenFilterLivesOn) {
  ks_test::Rig rig(2);
  std::vector<ks_app::Interface> before = ks_app::Interfaces(KSCATEGORY_CAPTURE);
  ASSERT_EQ(before.size(), 2u);
  HANDLE filter = ks_app::OpenFilter(before[0].path);
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);

  rig.DeleteFactory(0);
  std::vector<ks_app::Interface> after = ks_app::Interfaces(KSCATEGORY_CAPTURE);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].devInst, rig.DevInst(1));
  EXPECT_EQ(ks_app::OpenFilter(before[0].path), INVALID_HANDLE_VALUE);

  // The open filter still answers, and closes normally.
  ULONG pins = 0;
  DWORD returned = 0;
  ASSERT_TRUE(ks_app::Property(filter, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET, &pins, sizeof pins,
                               &returned));
  EXPECT_EQ(pins, 2u);
  EXPECT_TRUE(CloseHandle(filter));
}

TEST(Discovery, InterfacesComeAndGoWithTheDevicesLifeCycle) {
  ks_test::Rig rig(2);
  rig.Stop(0);
  EXPECT_EQ(ks_app::Interfaces(KSCATEGORY_CAPTURE).size(), 1u);
  rig.Start(0);
  EXPECT_EQ(ks_app::Interfaces(KSCATEGORY_CAPTURE).size(), 2u);
  rig.SurpriseRemove(1);
  std::vector<ks_app::Interface> left = ks_app::Interfaces(KSCATEGORY_CAPTURE);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].devInst, rig.DevInst(0));
  rig.Remove(1);
  EXPECT_EQ(ks_app::Interfaces(KSCATEGORY_CAPTURE).size(), 1u);

  // Without DIGCF_PRESENT the interfaces of a device that is gone are listed too, but not active.
  HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_CAPTURE, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  DWORD active = 0;
  DWORD all = 0;
  for (; SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_CAPTURE, all, &data); ++all)
    active += (data.Flags & SPINT_ACTIVE) != 0 ? 1 : 0;
  EXPECT_EQ(active, 1u);
  EXPECT_GE(all, active);
  SetupDiDestroyDeviceInfoList(set);
}

}  // namespace
