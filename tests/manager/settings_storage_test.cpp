// Tessel's settings storage end to end: the value in a family-1 board's hardware key as the option lists show it,
// what Save writes and the driver applies at its next filter open, Restore Defaults, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "manager/core/device_discovery.h"
#include "manager/core/settings_storage.h"
#include "manager/core/tessel_state.h"
#include "platform/kernel/registry_bridge.h"
#include "sim/pattern/test_picture.h"
#include "tests/manager/tessel_window.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"

namespace {

using tessel_test::ComboItems;
using tessel_test::Pick;
using tessel_test::Shown;
using tessel_test::ShownNow;
using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;

constexpr test_boards::BoardId kSingleBoard = test_boards::kSingle.id;  // a family-1 board with one input
constexpr ULONG kCapturePin = 0;
constexpr ULONG kYuy2 = 0x32595559;               // 'YUY2'
// 10,000,000 / 60 = 166,666.67, cut to a whole number. The range search below compares for
// equality, so a rounded 166667 would find nothing.
constexpr LONGLONG kSixtyPerSecond = 166666;       // frame interval, 100 ns units
// Item indexes of the option lists.
constexpr int kFirst = 0;
constexpr int kSecond = 1;
// This item is in the MFT list only while the board's entry says MFT is not supported; otherwise
// the list has two items.
constexpr int kUnsupported = 2;

// The cast is needed because the top bit is set, which makes the status a negative 32-bit number.
// Windows translates this status to error 2, the number expected in the message of a refused save.
constexpr int32_t kStatusObjectNameNotFound = static_cast<int32_t>(0xC0000034);

const std::wstring kMftNotice = L"This driver does not support the MFT Camera interface.";
const std::wstring kUnreadable = L"Could not read settings for this capture card.";
const std::wstring kSaved =
    L"Saved. Reopen the capture app to apply mode settings. Restart the device to apply the MFT setting.";

// The value's bytes as they lie in memory: on a little-endian machine 5 becomes 05 00 00 00.
std::vector<uint8_t> Dword(uint32_t value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A string value's stored bytes: UTF-16 with its terminating null.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
  // c_str() guarantees the null behind the text, so reading size() + 1 units stays in bounds: "15"
  // gives (2 + 1) * 2 = 6 bytes and an empty text gives 2.
  const auto* raw = reinterpret_cast<const uint8_t*>(text.c_str());
  return std::vector<uint8_t>(raw, raw + (text.size() + 1) * sizeof(char16_t));
}

// One input at 1280x720, so that Match Input shows in the first range the filter offers.
class SettingsStorage : public ::testing::Test {
 protected:
  // Lifts the refusal that a test may have left on. TearDown runs before the members are
  // destroyed, so g_Devices still holds the board that DevInst() looks up.
  void TearDown() override { platform::DenyDeviceRegistryWrites(DevInst(), false); }

  // Taken from the core's list, so it names the board only after a RefreshDevices that found it;
  // before that it is 0.
  uint32_t DevInst() const { return g_Devices.empty() ? 0 : g_Devices[0].DevInfo.DevInst; }
  // The stored value as the registry holds it: nullopt when absent or not a 4-byte REG_DWORD.
  std::optional<uint32_t> StoredDword() const {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // All three conditions matter: a REG_BINARY of 4 bytes or a REG_DWORD of 2 bytes counts as no
    // value, so a test that expects a number also proves the type and size that Save wrote.
    if (!platform::ReadDeviceRegistryValue(DevInst(), u"TesselSettings", &type, &data) ||
        type != test_rig::kRegDword || data.size() != 4)
      return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
  }
  // The caller closes the handle. Without a capture interface the result is INVALID_HANDLE_VALUE.
  HANDLE OpenVideoFilter() const {
    const std::vector<ks_app::Interface> found = ks_app::Interfaces(KSCATEGORY_CAPTURE);
    return found.empty() ? INVALID_HANDLE_VALUE : ks_app::OpenFilter(found[0].path);
  }
  // The capture pin's ranges as a filter opened now lists them.
  std::vector<KS_DATARANGE_VIDEO> Ranges(HANDLE filter) const {
    DWORD returned = 0;
    ULONG size = 0;
    // A buffer of just one ULONG asks for the size of the whole list; the second call then fetches
    // the list itself. If this call fails, size stays 0 and the result is empty.
    ks_app::PinProperty(filter, kCapturePin, KSPROPERTY_PIN_DATARANGES, &size, sizeof size, &returned);
    // Held in 64-bit elements so that the structures read from it are aligned; the division rounds
    // up, so 100 bytes take 13 elements.
    std::vector<uint64_t> list((size + 7) / 8);
    if (size == 0 || !ks_app::PinProperty(filter, kCapturePin, KSPROPERTY_PIN_DATARANGES, list.data(), size, &returned))
      return {};
    const auto* header = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
    // The ranges follow the header directly. Stepping through them as an array holds only while
    // each one is exactly a KS_DATARANGE_VIDEO, since a longer range would shift all those behind
    // it.
    const auto* first = reinterpret_cast<const KS_DATARANGE_VIDEO*>(header + 1);
    return std::vector<KS_DATARANGE_VIDEO>(first, first + header->Count);
  }
  // The width of the first range a filter opened now offers: the input's 1280 under Match Input, else 1920.
  LONG FirstRangeWidth() const {
    // A new filter for each question, because the driver takes up the stored value when a filter
    // is opened; one opened earlier would not show the latest save. It is closed again before the
    // result is used.
    HANDLE filter = OpenVideoFilter();
    const std::vector<KS_DATARANGE_VIDEO> ranges = Ranges(filter);
    CloseHandle(filter);
    return ranges.empty() ? 0 : ranges[0].VideoInfoHeader.bmiHeader.biWidth;
  }

  // Declared before the window and so destroyed after it: the window closes its device-information
  // set while the board still exists. The 15 is the input's pictures a second.
  CaptureRig rig_{{RigBoard{kSingleBoard, 0, {RigInput{true, 1280, 720, false, 15}}}}};
  tessel_test::TesselWindow window_;
};

TEST_F(SettingsStorage, AFreshBoardShowsItsDefaultsAndTheMftNotice) {
  RefreshDevices();
  EXPECT_EQ(ShownNow(), Shown(kFirst, kUnsupported, kFirst, true, false));
  EXPECT_EQ(ComboItems(g_hMftCombo), (std::vector<std::wstring>{L"Disabled", L"Enabled", L"Unsupported by this driver"}));
  EXPECT_TRUE(g_SettingsReadable);
  EXPECT_EQ(g_StatusTextEn, kMftNotice);
  EXPECT_EQ(tessel_test::WindowText(g_hStatusText), kMftNotice);
}

struct StoredCase {
  const char* name;
  uint32_t type;
  std::vector<uint8_t> bytes;
  tessel_test::ShownSettings shown;
  std::wstring status;
};

// Each row goes through both readers, Tessel's lists and the driver's filter. A value of the wrong
// type or size, or with bits beyond 7, counts as absent, while data longer than the buffer makes
// the read fail and disables the panel.
TEST_F(SettingsStorage, TheListsShowAValidStoredValueAndOtherwiseTheDefaults) {
  // The 0xFFFFFFFF row shows that an invalid value is dropped whole. Masked to the valid bits it
  // would be 7 and select the second items, but the first ones are expected, as for the default of
  // 2.
  const StoredCase cases[] = {
      {"5: fixed frame rate and Match Input", test_rig::kRegDword, Dword(5),
       Shown(kSecond, kUnsupported, kSecond, true, false), kMftNotice},
      {"0: every first item", test_rig::kRegDword, Dword(0), Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"8 is invalid as a whole", test_rig::kRegDword, Dword(8), Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"0xFFFFFFFF", test_rig::kRegDword, Dword(0xFFFFFFFF), Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"REG_BINARY with 4 bytes", test_rig::kRegBinary, Dword(5), Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"REG_DWORD with 2 bytes", test_rig::kRegDword, {5, 0}, Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"REG_QWORD: more data than the 4-byte buffer, the settings are unreadable", test_rig::kRegQword,
       {5, 0, 0, 0, 0, 0, 0, 0}, Shown(kFirst, kUnsupported, kFirst, false, false), kUnreadable},
      {"empty REG_SZ: 2 bytes, no REG_DWORD", REG_SZ, Utf16Bytes(u""), Shown(kFirst, kUnsupported, kFirst, true, false),
       kMftNotice},
      {"REG_SZ \"15\": 6 bytes of UTF-16, more data than the 4-byte buffer", REG_SZ, Utf16Bytes(u"15"),
       Shown(kFirst, kUnsupported, kFirst, false, false), kUnreadable},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    rig_.SetSettingsValue(0, c.type, c.bytes);
    RefreshDevices();
    EXPECT_EQ(ShownNow(), c.shown);
    EXPECT_EQ(g_StatusTextEn, c.status);
    // The driver reads the same value at its next filter open and takes Match Input exactly when Tessel shows it.
    EXPECT_EQ(FirstRangeWidth(), c.shown.resolution == kSecond ? 1280 : 1920);
  }
}

TEST_F(SettingsStorage, AKeyThatCannotBeOpenedLeavesTheSettingsUnreadable) {
  RefreshDevices();
  // Armed after the refresh and for one opening only, so it falls on the settings read of the next
  // line.
  platform::FailNextDeviceRegistryOpens(1);
  LoadDeviceSettings();
  EXPECT_FALSE(g_SettingsReadable);
  EXPECT_EQ(ShownNow(), Shown(kFirst, kUnsupported, kFirst, false, false));
  EXPECT_EQ(g_StatusTextEn, kUnreadable);
  EXPECT_EQ(g_StatusTextZh, L"无法读取此采集卡的本机配置。");

  // Save and Restore Defaults do nothing while the settings are unreadable.
  OnSaveSettings();
  OnRestoreDefaults();
  // The armed failure is used up by now, so a write by either button would have gone through and
  // would be found here.
  EXPECT_EQ(StoredDword(), std::nullopt);
  EXPECT_EQ(g_StatusTextEn, kUnreadable);
}

// The stored number is frameRate * 1 + mft * 2 + resolution * 4, using the item indexes. For
// example, items 1, 0 and 1 give 5. Rows without the MFT offer carry the 2 as well, although no
// item for it can be chosen: items 1 and 1 then give 7.
struct SaveCase {
  bool mftOffered;
  int frameRate, mft, resolution;
  uint32_t stored;
};

TEST_F(SettingsStorage, SaveWritesTheChosenOptionsAndTheDriverAppliesThemAtTheNextOpen) {
  // No board family offers the MFT camera interface; the entry is told so here to cover the list's two-item form.
  const SaveCase cases[] = {
      {false, kFirst, kUnsupported, kFirst, 2},  {false, kSecond, kUnsupported, kFirst, 3},
      {false, kFirst, kUnsupported, kSecond, 6}, {false, kSecond, kUnsupported, kSecond, 7},
      {true, kFirst, kFirst, kFirst, 0},         {true, kSecond, kFirst, kFirst, 1},
      {true, kFirst, kSecond, kFirst, 2},        {true, kSecond, kSecond, kFirst, 3},
      {true, kFirst, kFirst, kSecond, 4},        {true, kSecond, kFirst, kSecond, 5},
      {true, kFirst, kSecond, kSecond, 6},       {true, kSecond, kSecond, kSecond, 7},
  };
  RefreshDevices();
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "MFT offered " << c.mftOffered << ", items " << c.frameRate << " " << c.mft
                                    << " " << c.resolution);
    // Changed on the entry after the only refresh. Another RefreshDevices would build the entry
    // anew from the driver's answer and lose this, so the loop calls only LoadDeviceSettings.
    g_Devices[0].MftSupported = c.mftOffered;
    LoadDeviceSettings();
    EXPECT_EQ(ComboItems(g_hMftCombo).size(), c.mftOffered ? 2u : 3u);
    Pick(g_hFrameRateCombo, c.frameRate);
    // Without the offer the list is left on the unsupported item, where LoadDeviceSettings put it.
    if (c.mftOffered) Pick(g_hMftCombo, c.mft);
    Pick(g_hResolutionCombo, c.resolution);
    OnSaveSettings();
    EXPECT_EQ(StoredDword(), c.stored);
    EXPECT_EQ(g_StatusTextEn, kSaved);
    EXPECT_EQ(FirstRangeWidth(), c.resolution == kSecond ? 1280 : 1920);

    LoadDeviceSettings();  // what the lists show after the next selection change
    EXPECT_EQ(ShownNow(), Shown(c.frameRate, c.mft, c.resolution, true, c.mftOffered));
    // Loading also replaces the "Saved" text: with the notice when MFT is not offered, and with
    // nothing when it is.
    EXPECT_EQ(g_StatusTextEn, c.mftOffered ? L"" : kMftNotice);
  }
}

TEST_F(SettingsStorage, SaveReplacesAStoredValueOfAnotherType) {
  rig_.SetSettingsValue(0, test_rig::kRegBinary, Dword(5));
  RefreshDevices();
  // Nothing is picked, so Save writes what the lists show. The binary 5 was ignored and the
  // default of 2 is on show; StoredDword() would still be empty if the old type had survived.
  OnSaveSettings();
  EXPECT_EQ(StoredDword(), 2u);
}

TEST_F(SettingsStorage, FixedFrameRateSavedByTesselRepeatsTheLastFrame) {
  rig_.SetInput(0, 0, RigInput{true, 640, 480, false, 15});
  // The new input has to be settled before the filter is opened and its formats are listed.
  ASSERT_TRUE(rig_.WaitForStableInput(0, 0));
  RefreshDevices();
  Pick(g_hFrameRateCombo, kSecond);
  OnSaveSettings();
  // 3 = 1 for the fixed frame rate + 2 for MFT, without the 4 of Match Input.
  ASSERT_EQ(StoredDword(), 3u);

  // A 640x480 YUY2 pin at 60 frames a second over an input of 15 pictures a second.
  HANDLE filter = OpenVideoFilter();
  std::vector<uint64_t> format;
  for (const KS_DATARANGE_VIDEO& range : Ranges(filter)) {
    const KS_BITMAPINFOHEADER& picture = range.VideoInfoHeader.bmiHeader;
    if (picture.biWidth == 640 && picture.biHeight == 480 && picture.biCompression == kYuy2 &&
        range.VideoInfoHeader.AvgTimePerFrame == kSixtyPerSecond) {
      format = ks_app::Intersect(filter, kCapturePin, range);
      break;
    }
  }
  // The pin stays null if no range matched or creation failed. Every later step checks for that,
  // so the test reaches its cleanup and then fails on the picture count.
  HANDLE pin = nullptr;
  if (format.empty() || ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin) != 0)
    pin = nullptr;
  std::vector<uint32_t> pictures;
  // A streaming pin is raised one state at a time, from stop through acquire and pause to run, and
  // is taken down in the reverse order below.
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN})
    if (pin != nullptr) ks_app::SetState(pin, state);
  // At 60 frames over 15 pictures a second, each picture fills about four frames, so 12 frames
  // cover about three pictures and leave plenty of room for repeats.
  while (pin != nullptr && pictures.size() < 12) {
    // YUY2 takes two bytes a pixel: 640 * 480 * 2 = 614,400 bytes, with rows of 1,280 bytes for
    // the stamp decoder.
    ks_app::Frame frame(640 * 480 * 2);
    DWORD used = 0;
    // The read is asynchronous, so a false result with ERROR_IO_PENDING is the normal start of a
    // wait; any other error ends the loop.
    if ((!frame.Read(pin) && GetLastError() != ERROR_IO_PENDING) || !frame.Wait(pin, &used)) break;
    const std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), 640, 480, 640 * 2);
    if (!stamp.has_value()) break;
    pictures.push_back(stamp->frame);
  }
  // The pin and the filter are closed before the assertion below, which would leave the test at
  // once and skip the cleanup.
  if (pin != nullptr) {
    for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}) ks_app::SetState(pin, state);
    CloseHandle(pin);
  }
  CloseHandle(filter);

  ASSERT_EQ(pictures.size(), 12u) << "every frame is a picture the board sent";
  int repeats = 0;
  // Compares neighbours only: 12 frames give 11 pairs, and a pair with the same stamp number is
  // one repeat.
  for (size_t i = 1; i < pictures.size(); ++i) repeats += pictures[i] == pictures[i - 1] ? 1 : 0;
  EXPECT_GT(repeats, 0) << "the pin repeats its last picture between the input's pictures";
}

struct RefusedCase {
  const char* name;
  bool denyWrites;
  int32_t failOpenWith;  // 0: the key opens
  std::wstring english, chinese;
};

TEST_F(SettingsStorage, ARefusedSaveShowsTheErrorTheSystemGave) {
  const RefusedCase cases[] = {
      {"the registry refuses the write", true, 0, L"Could not save settings. Windows error 5",
       L"保存失败。Windows 错误 5"},
      {"the key cannot be opened: access denied", false, static_cast<int32_t>(0xC0000022),
       L"Could not save settings. Windows error 5", L"保存失败。Windows 错误 5"},
      {"the key cannot be opened: not found", false, kStatusObjectNameNotFound,
       L"Could not save settings. Windows error 2", L"保存失败。Windows 错误 2"},
  };
  RefreshDevices();
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the lists back to the defaults, since the case before left its pick standing. Nothing
    // has been stored, so there is no other value to show.
    LoadDeviceSettings();
    Pick(g_hFrameRateCombo, kSecond);
    // Also called with false, which lifts the refusal of the first row; otherwise the later rows
    // would not test the failed opening alone.
    platform::DenyDeviceRegistryWrites(DevInst(), c.denyWrites);
    // Armed after LoadDeviceSettings, so that the single failure hits the opening made by Save.
    // Status 0xC0000022 becomes Windows error 5 and 0xC0000034 becomes error 2.
    if (c.failOpenWith != 0) platform::FailNextDeviceRegistryOpens(1, c.failOpenWith);
    OnSaveSettings();
    EXPECT_EQ(g_StatusTextEn, c.english);
    EXPECT_EQ(g_StatusTextZh, c.chinese);
    EXPECT_EQ(StoredDword(), std::nullopt);
    EXPECT_EQ(ShownNow(), Shown(kSecond, kUnsupported, kFirst, true, false)) << "the lists stay as they were";
  }
}

TEST_F(SettingsStorage, RestoreDefaultsShowsTheBoardsDefaultAndWritesNothing) {
  rig_.SetSettings(0, 5);
  RefreshDevices();
  ASSERT_EQ(ShownNow(), Shown(kSecond, kUnsupported, kSecond, true, false));
  OnRestoreDefaults();
  EXPECT_EQ(ShownNow(), Shown(kFirst, kUnsupported, kFirst, true, false));
  EXPECT_EQ(g_StatusTextEn, L"Defaults selected. Click Save to apply.");
  EXPECT_EQ(g_StatusTextZh, L"已选中默认设置，点击保存后应用。");
  // The lists now stand for 2 while the registry still holds 5: only Save may change the stored
  // value.
  EXPECT_EQ(StoredDword(), 5u);

  // A board whose driver names 7 as its default (board family 3 does).
  g_Devices[0].DefaultSettings = 7;
  OnRestoreDefaults();
  EXPECT_EQ(ShownNow(), Shown(kSecond, kUnsupported, kSecond, true, false));
  OnSaveSettings();
  // The restored items are saved as 1 + 2 + 4 = 7, which shows that Restore Defaults followed the
  // entry's value and not a fixed 2.
  EXPECT_EQ(StoredDword(), 7u);
}

}  // namespace
