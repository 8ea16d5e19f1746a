// Discovery and settings for boards whose filters answer the private property set in the other ways Tessel handles:
// resolution-only records, a board default, the MFT interface offered, the first answer's flags, and filters that do
// not answer at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "manager/core/device_discovery.h"
#include "manager/core/settings_storage.h"
#include "manager/core/tessel_state.h"
#include "platform/kernel/registry_bridge.h"
#include "tests/manager/answering_boards.h"
#include "tests/manager/tessel_window.h"

namespace {

using tessel_test::AnsweringBoardsRig;
using tessel_test::BoardAnswers;
using tessel_test::FilterAnswers;
using tessel_test::Shown;
using tessel_test::ShownNow;

FilterAnswers Channel(uint32_t channel, uint32_t width, uint32_t height) {
  FilterAnswers answers;
  answers.channel = channel;
  answers.width = width;
  answers.height = height;
  return answers;
}
FilterAnswers ResolutionOnly(uint32_t channel, uint32_t width, uint32_t height) {
  FilterAnswers answers = Channel(channel, width, height);
  answers.channelItem = false;
  answers.resolutionItem = true;
  return answers;
}
FilterAnswers WithDefault(FilterAnswers answers, int64_t defaults) {
  answers.defaults = defaults;
  return answers;
}
FilterAnswers OfferingMft(FilterAnswers answers) {
  answers.mftSupported = 1;
  return answers;
}
FilterAnswers NotKnowingTheSet() {
  FilterAnswers answers;
  answers.knowsTheSet = false;
  return answers;
}

const std::wstring kMftNotice = L"This driver does not support the MFT Camera interface.";

struct VariantCase {
  const char* name;
  std::vector<BoardAnswers> boards;
  std::vector<std::wstring> names;
  std::vector<std::wstring> lines;  // of the first board, which is selected
  tessel_test::ShownSettings shown;
  std::wstring status;
  DWORD defaultSettings;
};

TEST(AnswerVariants, EachWayOfAnsweringShowsAsTheBoardAnswered) {
  const VariantCase cases[] = {
      {"a board that reports input resolutions only",
       {{ResolutionOnly(1, 1280, 720), ResolutionOnly(2, 0, 0)}},
       {L"Capture card"},
       {L"CH 1    1280 \u00D7 720", L"CH 2    No video signal"},
       Shown(CB_ERR, CB_ERR, CB_ERR, false, false),
       L"This capture card supports input resolution queries only.",
       2},
      {"a board default of 7", {{WithDefault(Channel(1, 1920, 1080), 7)}}, {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080"}, Shown(1, 2, 1, true, false), kMftNotice, 7},
      {"a board default of 8 is replaced by 2", {{WithDefault(Channel(1, 1920, 1080), 8)}}, {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080"}, Shown(0, 2, 0, true, false), kMftNotice, 2},
      {"a board offering the MFT interface: the default's bit 1 selects Enabled",
       {{OfferingMft(Channel(1, 1920, 1080))}}, {L"Capture card"}, {L"CH 1    1920 \u00D7 1080"},
       Shown(0, 1, 0, true, true), L"", 2},
      {"the first answering filter sets the board's flags; a filter not knowing the set and a record of channel 0 "
       "are skipped",
       {{NotKnowingTheSet(), WithDefault(OfferingMft(Channel(2, 640, 480)), 5), Channel(0, 1280, 720),
         Channel(1, 1920, 1080)}},
       {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080", L"CH 2    640 \u00D7 480"},
       Shown(1, 0, 1, true, true),
       L"",
       5},
      {"a board whose filters do not know the set, beside one that answers",
       {{NotKnowingTheSet(), NotKnowingTheSet()}, {Channel(1, 1920, 1080)}},
       {L"Capture card"},
       {L"CH 1    1920 \u00D7 1080"},
       Shown(0, 2, 0, true, false),
       kMftNotice,
       2},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringBoardsRig rig(c.boards);
    tessel_test::TesselWindow window;
    RefreshDevices();
    EXPECT_EQ(tessel_test::ComboItems(g_hDeviceCombo), c.names);
    EXPECT_EQ(tessel_test::ListLines(g_hChannelList), c.lines);
    EXPECT_EQ(ShownNow(), c.shown);
    EXPECT_EQ(g_StatusTextEn, c.status);
    ASSERT_FALSE(g_Devices.empty());
    EXPECT_EQ(g_Devices[0].DefaultSettings, c.defaultSettings);
  }
}

TEST(AnswerVariants, SaveAndRestoreDoNothingOnABoardWithoutTheSettingsValue) {
  AnsweringBoardsRig rig({{ResolutionOnly(1, 1280, 720)}});
  tessel_test::TesselWindow window;
  RefreshDevices();
  OnRestoreDefaults();
  OnSaveSettings();
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_FALSE(platform::ReadDeviceRegistryValue(rig.DevInst(0), u"TesselSettings", &type, &data));
  EXPECT_EQ(ShownNow(), Shown(CB_ERR, CB_ERR, CB_ERR, false, false));
  EXPECT_EQ(g_StatusTextEn, L"This capture card supports input resolution queries only.");
  EXPECT_EQ(g_StatusTextZh, L"此采集卡仅支持查询输入分辨率。");
}

TEST(AnswerVariants, ABoardOfferingTheMftInterfaceStoresTheChosenItem) {
  AnsweringBoardsRig rig({{OfferingMft(Channel(1, 1920, 1080))}});
  tessel_test::TesselWindow window;
  RefreshDevices();
  EXPECT_EQ(tessel_test::ComboItems(g_hMftCombo), (std::vector<std::wstring>{L"Disabled", L"Enabled"}));
  for (int mftItem : {0, 1}) {
    tessel_test::Pick(g_hFrameRateCombo, 0);
    tessel_test::Pick(g_hMftCombo, mftItem);
    tessel_test::Pick(g_hResolutionCombo, 0);
    OnSaveSettings();
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(platform::ReadDeviceRegistryValue(rig.DevInst(0), u"TesselSettings", &type, &data));
    ASSERT_EQ(data.size(), 4u);
    uint32_t value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    EXPECT_EQ(value, mftItem == 1 ? 2u : 0u);
  }
}

}  // namespace
