// Family 6's 132 video data ranges in the pin's order (every mode in YUY2 with intervals up to 64 s, then each mode
// as an RGB24, RGB32, NV12 triple), and its capture pin's strict formats as an application meets them: only a caller
// range with the offered caps intersects, SetDataFormat takes only a range's own geometry, the connected format is the
// channel's output before the pin leaves STOP, and Match Input moves the input's first YUY2 row to the front.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f6/device/board_model.h"
#include "driver/families/f6/video/family6_ranges.h"
#include "tests/family6/video_board.h"
#include "tests/support/wait_until.h"

namespace {

using family6::kVideoRangeCount;
using family6::VideoDataRangeList;
using family6::VideoDataRanges;
using family6_video_testing::Bytes;
using family6_video_testing::CallerRange;
using family6_video_testing::ConfigWith;
using family6_video_testing::ConnectedPin;
using family6_video_testing::Input;
using family6_video_testing::OpenFilter;
using family6_video_testing::SetCaptureSettings;
using family6_video_testing::VideoBoard;
using family6_video_testing::VideoInfoOf;
using test_support::WaitUntil;

struct Mode {
  LONG width, height;
  int rate;  // 5994 for 59.94
};

// "1920x1080@60 ..." in the board's format list order.
std::vector<Mode> ModesOf(const char* text) {
  std::vector<Mode> modes;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    Mode m{};
    EXPECT_EQ(std::sscanf(word.c_str(), "%dx%d@%d", &m.width, &m.height, &m.rate), 3) << word;
    modes.push_back(m);
  }
  return modes;
}

LONGLONG IntervalOf(int rate) {
  switch (rate) {
    case 60: return 166666;
    case 5994: return 166833;
    case 50: return 200000;
    case 30: return 333333;
    case 25: return 400000;
  }
  ADD_FAILURE() << "rate " << rate;
  return 0;
}

constexpr char kModes[] =
    "1920x1080@60 1920x1080@30 1920x1080@50 1920x1080@5994 1920x1080@25 1280x720@60 1280x720@30 1280x720@50 "
    "1280x720@5994 1280x720@25 1440x900@60 1024x768@60 1024x600@60 1280x800@60 1360x768@60 1680x1050@60 "
    "1280x1050@60 640x480@60 800x600@60 800x600@30 1600x1200@60 1920x1200@60 1600x900@60 1280x1024@60 720x576@50 "
    "720x576@25 720x480@60 720x480@30 1080x1920@60 1080x1920@30 1080x1920@50 1080x1920@5994 1080x1920@25";
constexpr LONGLONG kYuy2LongestInterval = 640000000;  // 64 s

TEST(Family6Ranges, EveryModeInYuy2ThenAsRgb24Rgb32Nv12Triples) {
  const std::vector<Mode> modes = ModesOf(kModes);
  ASSERT_EQ(modes.size(), 33u);
  const struct {
    const GUID* subtype;
    USHORT bitCount;
  } yuy2{&ks_guids::kSubtypeYuy2, 16}, triple[] = {{&ks_guids::kSubtypeRgb24, 24},
                                                     {&ks_guids::kSubtypeRgb32, 32},
                                                     {&ks_guids::kSubtypeNv12, 12}};
  // Rows 0-32 are the modes in YUY2; row 33 + 3 m + k is mode m in triple[k].
  const auto check = [&](ULONG row, const Mode& m, const GUID* subtype, USHORT bitCount) {
    SCOPED_TRACE(testing::Message() << "row " << row << " " << m.width << "x" << m.height << "@" << m.rate);
    const KS_DATARANGE_VIDEO& r = VideoDataRanges.Ranges[row];
    const KS_BITMAPINFOHEADER& bmi = r.VideoInfoHeader.bmiHeader;
    const ULONG imageSize = static_cast<ULONG>(m.width * m.height * bitCount / 8);
    const LONGLONG interval = IntervalOf(m.rate);
    EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, *subtype));
    EXPECT_EQ(bmi.biBitCount, bitCount);
    EXPECT_EQ(bmi.biWidth, m.width);
    EXPECT_EQ(bmi.biHeight, m.height);  // positive: RGB rows bottom-up
    EXPECT_EQ(bmi.biSizeImage, imageSize);
    EXPECT_EQ(r.DataRange.SampleSize, imageSize);
    EXPECT_EQ(r.VideoInfoHeader.AvgTimePerFrame, interval);
    EXPECT_EQ(r.ConfigCaps.MinFrameInterval, interval);
    EXPECT_EQ(r.ConfigCaps.MaxFrameInterval, bitCount == 16 ? kYuy2LongestInterval : interval);
    EXPECT_EQ(VideoDataRangeList.Entries[row], &r.DataRange);
  };
  for (ULONG m = 0; m < modes.size(); ++m) {
    check(m, modes[m], yuy2.subtype, yuy2.bitCount);
    for (ULONG k = 0; k < 3; ++k) check(33 + 3 * m + k, modes[m], triple[k].subtype, triple[k].bitCount);
  }
  static_assert(kVideoRangeCount == 132);
}

// The bit rate is width x height x bits x frames a second, saturated at 32 bits: only 1920 x 1200 RGB32 at 60 passes
// them.
TEST(Family6Ranges, BitRatesAtTheNominalRateSaturateAt32Bits) {
  const struct {
    ULONG row;
    ULONG bitRate;
  } cases[] = {
      {3, 1988665344},                // YUY2 1920 x 1080 at 59.94
      {33, 1920u * 1080 * 24 * 60},   // RGB24 1920 x 1080 at 60
      {35, 1920u * 1080 * 12 * 60},   // NV12 1920 x 1080 at 60
      {96, 1920u * 1200 * 24 * 60},   // RGB24 1920 x 1200 at 60
      {97, 0xFFFFFFFF},               // RGB32 1920 x 1200 at 60
      {131, 1080u * 1920 * 12 * 25},  // NV12 1080 x 1920 at 25
  };
  for (const auto& c : cases) {
    const KS_DATARANGE_VIDEO& r = VideoDataRanges.Ranges[c.row];
    EXPECT_EQ(r.VideoInfoHeader.dwBitRate, c.bitRate) << "row " << c.row;
    EXPECT_EQ(static_cast<ULONG>(r.ConfigCaps.MinBitsPerSecond), c.bitRate) << "row " << c.row;
    EXPECT_EQ(static_cast<ULONG>(r.ConfigCaps.MaxBitsPerSecond), c.bitRate) << "row " << c.row;
  }
}

// Every row offered is one the pipeline renders: an even width, a YUY2 frame within its work frames, and NV12 of even
// height, so that no offered format is refused at ACQUIRE.
TEST(Family6Ranges, EveryOfferedOutputIsOneThePipelineRenders) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    const KS_BITMAPINFOHEADER& bmi = VideoDataRanges.Ranges[i].VideoInfoHeader.bmiHeader;
    EXPECT_EQ(bmi.biWidth % 2, 0) << "row " << i;
    EXPECT_LE(ULONGLONG{2} * bmi.biWidth * bmi.biHeight, ULONGLONG{family6::kLargestFrameBytes}) << "row " << i;
    if (bmi.biBitCount == 12) {
      EXPECT_EQ(bmi.biHeight % 2, 0) << "row " << i;
    }
  }
}

// Through an application's handle on channel 3's filter: a caller range as offered gets the offered header and the
// caller's VIDEOINFOHEADER, sized from its own rows; a YUY2 range with only the nominal interval (as other boards
// offer YUY2) is not one of the family's and matches nothing.
TEST(FamilyPinFormats, OnlyTheOfferedCapsIntersectAndTheAnswerIsSizedFromTheRow) {
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  OpenFilter filter(machine.Device()->m_pKsDevice, 3);
  ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
  const struct {
    ULONG row;
    ULONG imageSize;
  } cases[] = {{0, 1920 * 1080 * 2}, {33, 1920 * 1080 * 3}, {35, 1920 * 1080 * 3 / 2}, {131, 1080 * 1920 * 3 / 2}};
  constexpr ULONG kAnswerBytes = sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER);  // b + 112 with b = 40
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    Bytes format;
    ASSERT_EQ(filter.Intersect(CallerRange(c.row), 1024, &format), STATUS_SUCCESS);
    ASSERT_EQ(format.size(), kAnswerBytes);
    const KS_DATARANGE_VIDEO& offered = VideoDataRanges.Ranges[c.row];
    KSDATAFORMAT header = offered.DataRange;
    header.FormatSize = kAnswerBytes;
    header.SampleSize = c.imageSize;
    EXPECT_EQ(std::memcmp(format.data(), &header, sizeof header), 0);
    KS_VIDEOINFOHEADER info = offered.VideoInfoHeader;
    info.bmiHeader.biSizeImage = c.imageSize;
    EXPECT_EQ(std::memcmp(VideoInfoOf(format), &info, sizeof info), 0);
  }

  Bytes nominalOnly = CallerRange(0);
  auto* range = reinterpret_cast<KS_DATARANGE_VIDEO*>(nominalOnly.data());
  range->ConfigCaps.MaxFrameInterval = range->ConfigCaps.MinFrameInterval;
  Bytes format;
  EXPECT_EQ(filter.Intersect(nominalOnly, 1024, &format), STATUS_NO_MATCH);
}

// The format a pin connects at is channel 5's output (size and whole frames a second) before the pin leaves STOP, and
// so is each one SetDataFormat takes while it stays there; a format whose height differs from every range's in sign
// only is refused, as is any change once the pin runs, and the published output stays.
TEST(FamilyPinFormats, TheOutputIsPublishedAtEachFormatTakenInStopAndNeverOnceItRuns) {
  constexpr ULONG ch = 5;
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  const auto outputOf = [&](ULONG channel) {
    const forms::ChannelFormat& published = device->m_ChannelFormat[channel][0];
    return std::vector<ULONG>{LoadShared(published.OutputWidth), LoadShared(published.OutputHeight),
                              LoadShared(published.OutputRate)};
  };
  const auto output = [&] { return outputOf(ch); };
  OpenFilter filter(device->m_pKsDevice, ch);
  ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
  const auto formatOf = [&](ULONG row) {
    Bytes format;
    EXPECT_EQ(filter.Intersect(CallerRange(row), 1024, &format), STATUS_SUCCESS) << "row " << row;
    return format;
  };

  const std::vector<ULONG> otherChannel = outputOf(4);
  ConnectedPin pin(filter, formatOf(55));  // RGB32 1280 x 720 at 50
  ASSERT_EQ(pin.Status(), STATUS_SUCCESS);
  EXPECT_EQ(output(), (std::vector<ULONG>{1280, 720, 50}));
  EXPECT_EQ(outputOf(4), otherChannel) << "published to another channel";

  Bytes topDown = formatOf(55);
  VideoInfoOf(topDown)->bmiHeader.biHeight = -720;
  EXPECT_EQ(pin.SetFormat(topDown), STATUS_NO_MATCH);
  EXPECT_EQ(pin.SetFormat(formatOf(120)), STATUS_SUCCESS);  // RGB24 1080 x 1920 at 30
  EXPECT_EQ(output(), (std::vector<ULONG>{1080, 1920, 30}));

  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_EQ(pin.SetState(state), STATUS_SUCCESS);
  EXPECT_EQ(pin.SetFormat(formatOf(6)), STATUS_INVALID_DEVICE_STATE);  // YUY2 1280 x 720 at 30
  EXPECT_EQ(output(), (std::vector<ULONG>{1080, 1920, 30}));
}

// The rows of the family's list at the front of a filter's list, in order.
std::vector<ULONG> LeadingRows(const std::vector<KS_DATARANGE_VIDEO>& ranges, size_t count) {
  std::vector<ULONG> rows;
  for (size_t i = 0; i < count && i < ranges.size(); ++i) {
    for (ULONG row = 0; row < kVideoRangeCount; ++row) {
      if (std::memcmp(&ranges[i], &VideoDataRanges.Ranges[row], sizeof ranges[i]) == 0) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

// Idle channels, Match Input set: each filter lists the first YUY2 row of its input's frame size first and the
// property answers that size; a field input is matched by its frame, and an input the board refuses or no signal
// leaves the list as it is with a zero size.
TEST(FamilyPinFormats, MatchInputPutsTheStoredInputsFirstYuy2RowFirstOnIdleChannels) {
  sim::InputState noSignal = Input(1280, 720);
  noSignal.signalPresent = false;
  const struct {
    sim::InputState input;
    ULONG width, height;         // the property's answer
    std::vector<ULONG> leading;  // the list's first rows
  } cases[8] = {
      {Input(1280, 720), 1280, 720, {5, 0, 1}},
      {Input(1920, 540, true), 1920, 1080, {0, 1, 2}},  // row 0 stays
      {Input(1920, 1200), 1920, 1200, {21, 0, 1}},
      {Input(720, 240, true), 720, 480, {26, 0, 1}},
      {Input(720, 288, true), 720, 576, {24, 0, 1}},
      {Input(1024, 768), 1024, 768, {11, 0, 1}},
      {Input(2560, 1440), 0, 0, {0, 1, 2}},  // beyond the board's inputs
      {noSignal, 0, 0, {0, 1, 2}},
  };
  sim::family6::BoardConfig config = ConfigWith();
  for (ULONG ch = 0; ch < 8; ++ch) config.inputs[ch] = cases[ch].input;
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  SetCaptureSettings(device, CAPTURE_SETTINGS_MATCH_INPUT);
  for (ULONG ch = 0; ch < 6; ++ch) {
    const sim::InputState& in = cases[ch].input;
    ASSERT_TRUE(machine.AwaitTaken(ch, in.width, in.height, in.interlaced)) << "channel " << ch;
  }
  for (ULONG ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    OpenFilter filter(device->m_pKsDevice, ch);
    ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
    const CaptureChannelInfo info = filter.ChannelInfo();
    EXPECT_EQ(info.Channel, ch + 1);
    EXPECT_EQ(info.Width, cases[ch].width);
    EXPECT_EQ(info.Height, cases[ch].height);
    const std::vector<KS_DATARANGE_VIDEO> ranges = filter.Ranges(family6::kVideoRangeCount);
    ASSERT_EQ(ranges.size(), kVideoRangeCount);
    EXPECT_EQ(LeadingRows(ranges, 3), cases[ch].leading);
  }
}

}  // namespace
