// Tessel's discovery end to end: boards in the emulated machine, their filters asked through the private property set,
// grouped by board and shown in the device and channel lists, with each board's default settings value.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/device_discovery.h"
#include "manager/core/settings_storage.h"
#include "manager/core/tessel_state.h"
#include "platform/user/enumeration_knobs.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/manager/tessel_window.h"
#include "tests/support/capture_rig.h"

namespace {

using tessel_test::ComboItems;
using tessel_test::ComboSelection;
using tessel_test::ListLines;
using tessel_test::Shown;
using tessel_test::ShownNow;
using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;

// Family-1 device IDs (the product table's) with one, two and four inputs.
constexpr test_boards::BoardId kSingleBoard = test_boards::kSingle.id;
constexpr test_boards::BoardId kDualBoard = test_boards::kDual.id;
constexpr test_boards::BoardId kQuadBoard = test_boards::kQuadLineIn.id;

const RigInput k1080p{true, 1920, 1080, false};
const RigInput k720p{true, 1280, 720, false};
// An interlaced input is given by the field: 288 lines here, which the channel list shows doubled
// as a full picture, 720 × 576.
const RigInput kPalFields{true, 720, 288, true};
// The size stays filled in although there is no signal, so the expected "No video signal" line
// shows that the signal flag decides, not the size.
const RigInput kNoSignal{false, 1920, 1080, false};

const std::wstring kMftNotice = L"This driver does not support the MFT Camera interface.";

// The window is a member because the core works on global control handles, which have to exist
// before a test calls RefreshDevices. Each test builds its rig as a local, so the boards are gone
// before TearDown runs and the window is destroyed.
class Discovery : public ::testing::Test {
 protected:
  // The enumeration order is set outside the fixture and would carry over into the next test, also
  // when an ASSERT ends this one early.
  void TearDown() override { platform::user::ReverseInterfaceOrder(false); }
  tessel_test::TesselWindow window_;
};

struct DiscoveryCase {
  const char* name;
  std::vector<RigBoard> boards;
  bool reversedEnumeration;
  std::vector<std::wstring> names;
  // The lines of the board at index 0 after the refresh. With reversed enumeration that is the
  // last board of `boards`, not the first.
  std::vector<std::wstring> firstBoardLines;
};

TEST_F(Discovery, EachBoardIsOneEntryWithItsChannelsInChannelOrder) {
  const DiscoveryCase cases[] = {
      {"one input at 1920x1080", {RigBoard{kSingleBoard, 0, {k1080p}}}, false, {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080"}},
      {"two inputs, the second without signal", {RigBoard{kDualBoard, 0, {k720p, kNoSignal}}}, false,
       {L"Capture card"}, {L"CH 1    1280 \u00D7 720", L"CH 2    No video signal"}},
      {"four inputs enumerated last to first, an interlaced one among them",
       {RigBoard{kQuadBoard, 0, {k1080p, k720p, kPalFields, kNoSignal}}}, true, {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080", L"CH 2    1280 \u00D7 720", L"CH 3    720 \u00D7 576", L"CH 4    No video signal"}},
      {"two boards", {RigBoard{kSingleBoard, 0, {k1080p}}, RigBoard{kDualBoard, 1, {k720p, kNoSignal}}}, false,
       {L"Capture card 1", L"Capture card 2"}, {L"CH 1    1920 \u00D7 1080"}},
      {"two boards enumerated last to first: the later board comes first",
       {RigBoard{kSingleBoard, 0, {k1080p}}, RigBoard{kDualBoard, 1, {k720p, kNoSignal}}}, true,
       {L"Capture card 1", L"Capture card 2"}, {L"CH 1    1280 \u00D7 720", L"CH 2    No video signal"}},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, destroyed at the end of the pass, so its boards do not reach the
    // next one. The window and Tessel's globals live on, so each refresh also has to replace what
    // the case before it left in the lists.
    CaptureRig rig(c.boards);
    // Set in every pass, also to false, because a reversed case would otherwise decide the order
    // for the cases after it.
    platform::user::ReverseInterfaceOrder(c.reversedEnumeration);
    RefreshDevices();
    EXPECT_EQ(ComboItems(g_hDeviceCombo), c.names);
    EXPECT_EQ(ComboSelection(g_hDeviceCombo), 0);
    EXPECT_EQ(ListLines(g_hChannelList), c.firstBoardLines);
    // One entry for each board, not for each input: the four-input board still has to give a size
    // of 1.
    ASSERT_EQ(g_Devices.size(), c.boards.size());
    for (const CaptureDeviceEntry& board : g_Devices) {
      EXPECT_TRUE(board.SettingsSupported);
      EXPECT_FALSE(board.MftSupported);
      EXPECT_EQ(board.DefaultSettings, 2u) << "family 1 does not answer the defaults item";
    }
    // The notice belongs to the selected board, whose MftSupported is false.
    EXPECT_EQ(g_StatusTextEn, kMftNotice);
  }
}

// The board's default settings value is its driver's answer to the defaults item, or 2 where the driver has none; with
// no value saved the option lists show it, and Restore Defaults shows it again.
TEST_F(Discovery, EachBoardsDefaultSettingsAreItsDriversAnswer) {
  struct DefaultsCase {
    const char* name;
    test_boards::BoardId id;
    DWORD defaults;
    int frameRate, resolution;  // the items the lists show for it
  };
  // Index of the item that follows Disabled (0) and Enabled (1) while the board offers no MFT
  // interface.
  constexpr int kMftUnsupported = 2;
  const DefaultsCase cases[] = {
      {"family 1 has no defaults item", kSingleBoard, 2, 0, 0},
      {"family 2 has no defaults item", test_boards::kF2A.id, 2, 0, 0},
      {"family 3 answers 7: a fixed frame rate and Match Input", test_boards::kF3Quad.id, 7, 1, 1},
  };
  for (const DefaultsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No inputs are described, since only the driver's answer about defaults matters here.
    CaptureRig rig({RigBoard{c.id, 0, {}}});
    RefreshDevices();
    ASSERT_EQ(g_Devices.size(), 1u);
    EXPECT_TRUE(g_Devices[0].SettingsSupported);
    EXPECT_EQ(g_Devices[0].DefaultSettings, c.defaults);
    // The value's bits pick the items: 1 is the second frame-rate item, 4 the second resolution
    // item. So 2 gives items 0 and 0, and 7 = 1 + 2 + 4 gives 1 and 1. The bit of value 2 belongs
    // to MFT and does not show, because that list stands on its unsupported item.
    EXPECT_EQ(ShownNow(), Shown(c.frameRate, kMftUnsupported, c.resolution, true, false)) << "no value saved";
    // Each of these lists has two items, so 1 - n is the other one. Both lists move off the
    // default, and Restore Defaults has something to undo in each.
    tessel_test::Pick(g_hFrameRateCombo, 1 - c.frameRate);
    tessel_test::Pick(g_hResolutionCombo, 1 - c.resolution);
    OnRestoreDefaults();
    EXPECT_EQ(ShownNow(), Shown(c.frameRate, kMftUnsupported, c.resolution, true, false)) << "after Restore Defaults";
  }
}

TEST_F(Discovery, RefreshKeepsTheSelectedBoardWhereverItIsListed) {
  CaptureRig rig({RigBoard{kSingleBoard, 0, {k1080p}}, RigBoard{kDualBoard, 1, {k720p, kNoSignal}}});
  const std::vector<std::wstring> secondBoard = {L"CH 1    1280 \u00D7 720", L"CH 2    No video signal"};
  RefreshDevices();
  tessel_test::Pick(g_hDeviceCombo, 1);
  // Pick only moves the selection, and CB_SETCURSEL sends no selection-change notification, so the
  // test itself makes the call that follows a person's choice.
  LoadDeviceSettings();
  EXPECT_EQ(ListLines(g_hChannelList), secondBoard);

  // First a refresh with nothing changed: falling back to index 0 would already show here, because
  // the selected board is at index 1.
  RefreshDevices();
  EXPECT_EQ(ComboSelection(g_hDeviceCombo), 1);
  EXPECT_EQ(ListLines(g_hChannelList), secondBoard);

  // The same board, now enumerated first: the selection follows the board, not its place in the list.
  platform::user::ReverseInterfaceOrder(true);
  RefreshDevices();
  EXPECT_EQ(ComboSelection(g_hDeviceCombo), 0);
  EXPECT_EQ(ListLines(g_hChannelList), secondBoard);
}

TEST_F(Discovery, RefreshSelectsTheFirstBoardWhenTheSelectedOneIsGone) {
  // Held by pointer so that the boards can be removed in the middle of the test, before the second
  // rig is built.
  auto twoBoards = std::make_unique<CaptureRig>(
      std::vector<RigBoard>{RigBoard{kSingleBoard, 0, {k1080p}}, RigBoard{kDualBoard, 1, {k720p, kNoSignal}}});
  RefreshDevices();
  tessel_test::Pick(g_hDeviceCombo, 1);
  LoadDeviceSettings();
  twoBoards.reset();  // both boards unplugged; another board is plugged in
  // Four inputs, so that the channel list's four lines cannot be left over from either earlier
  // board, which had one and two.
  CaptureRig oneBoard({RigBoard{kQuadBoard, 0, {k1080p, k1080p, k1080p, k1080p}}});
  RefreshDevices();
  // A board on its own has no number in its name; the numbers 1 and 2 appear only when there are
  // several to tell apart.
  EXPECT_EQ(ComboItems(g_hDeviceCombo), std::vector<std::wstring>{L"Capture card"});
  EXPECT_EQ(ComboSelection(g_hDeviceCombo), 0);
  EXPECT_EQ(ListLines(g_hChannelList).size(), 4u);
}

TEST_F(Discovery, CaptureFiltersOfAnotherDriverAreAskedAndSkipped) {
  // The test minidriver publishes capture filters that answer only a property set of their own.
  ks_test::Rig otherMaker(2);
  RefreshDevices();
  const std::vector<std::string> calls = ks_test::DriverCalls();
  // The rig was built with 2, and one close is expected for each of its interfaces: a filter that
  // does not answer Tessel's property set must not stay open.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "filter close"), 2) << "each interface was opened and closed";
  EXPECT_TRUE(g_Devices.empty());
  EXPECT_TRUE(ComboItems(g_hDeviceCombo).empty());
  EXPECT_EQ(ComboSelection(g_hDeviceCombo), CB_ERR);
  EXPECT_TRUE(ListLines(g_hChannelList).empty());
  // CB_ERR is the combo box's answer when nothing is selected. With no board there is nothing to
  // set, so the option lists lose their selection and every control of the panel is disabled.
  EXPECT_EQ(ShownNow(), Shown(CB_ERR, CB_ERR, CB_ERR, false, false));
  EXPECT_EQ(g_StatusTextEn, L"No supported devices found");
  EXPECT_EQ(g_StatusTextZh, L"未找到支持的设备");
}

TEST_F(Discovery, AFailedEnumerationEmptiesTheListsAndSaysSo) {
  CaptureRig rig({RigBoard{kDualBoard, 0, {k1080p, k720p}}});
  // A successful refresh comes first, so that the failing one has a board, a selection and channel
  // lines to clear away.
  RefreshDevices();
  ASSERT_EQ(g_Devices.size(), 1u);
  platform::user::FailNextDeviceInfoSet(ERROR_NOT_ENOUGH_MEMORY);
  RefreshDevices();
  // The handle of the earlier, successful set must not remain in the global, because
  // TesselWindow's destructor closes whatever is there unless it is INVALID_HANDLE_VALUE.
  EXPECT_EQ(g_hDevInfo, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(g_Devices.empty());
  EXPECT_TRUE(ComboItems(g_hDeviceCombo).empty());
  EXPECT_TRUE(ListLines(g_hChannelList).empty());
  EXPECT_EQ(ShownNow(), Shown(CB_ERR, CB_ERR, CB_ERR, false, false));
  EXPECT_EQ(g_StatusTextEn, L"Could not enumerate capture devices.");
  EXPECT_EQ(g_StatusTextZh, L"无法枚举采集设备。");
  EXPECT_EQ(tessel_test::WindowText(g_hStatusText), L"Could not enumerate capture devices.");

  // The failure was armed for one call only, so the same window finds the board again without
  // being rebuilt.
  RefreshDevices();
  EXPECT_EQ(g_Devices.size(), 1u);
}

TEST_F(Discovery, AChineseInterfaceNamesBoardsAndChannelsInChinese) {
  // Set before the refresh, because the board names are put into the list during it.
  // TesselWindow's destructor sets it back to false.
  g_UiChinese = true;
  CaptureRig rig({RigBoard{kSingleBoard, 0, {k1080p}}, RigBoard{kDualBoard, 1, {k720p, kNoSignal}}});
  RefreshDevices();
  EXPECT_EQ(ComboItems(g_hDeviceCombo), (std::vector<std::wstring>{L"采集卡 1", L"采集卡 2"}));
  tessel_test::Pick(g_hDeviceCombo, 1);
  LoadDeviceSettings();
  EXPECT_EQ(ListLines(g_hChannelList), (std::vector<std::wstring>{L"CH 1    1280 \u00D7 720", L"CH 2    无视频信号"}));
  // Only the last item is checked, because TesselWindow fills in the first two in English whatever
  // the language.
  EXPECT_EQ(ComboItems(g_hMftCombo).back(), L"当前驱动不支持");
  EXPECT_EQ(tessel_test::WindowText(g_hStatusText), L"当前驱动不提供 MFT Camera 接口。");
  // The English text is kept next to the Chinese one; the language only decides which of the two
  // the status line shows.
  EXPECT_EQ(g_StatusTextEn, kMftNotice);
}

}  // namespace
