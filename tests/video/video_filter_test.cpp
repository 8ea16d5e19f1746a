// A board's video filters as an application sees them, on each row of the board table: one per input under both
// categories, the family's ranges in the order the settings value asks for, pins that own a client slot from ACQUIRE
// to STOP, and formats refused.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"
#include "tests/video/video_app.h"

namespace {

using test_boards::BoardRow;
using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;
using video_test::kCapturePin;
using video_test::kPreviewPin;
using video_test::OpenVideoFilter;
using video_test::Ranges;

// Quick: on every row.
class VideoFilter : public ::testing::TestWithParam<BoardRow> {};
class VideoPin : public ::testing::TestWithParam<BoardRow> {};
// Seconds each: on one row per family.
class SettingsValue : public ::testing::TestWithParam<BoardRow> {};
// Several clients of one channel: seconds each under ThreadSanitizer, whose copies of the full-size frames of the
// board's default input are many times slower.
class VideoPinClients : public ::testing::TestWithParam<BoardRow> {};

std::vector<std::wstring> ReferenceStrings(const GUID& category) {
  std::vector<std::wstring> names;
  for (const ks_app::Interface& found : ks_app::Interfaces(category))
    names.push_back(found.path.substr(found.path.rfind(L'\\') + 1));
  return names;
}

struct RowSummary {
  LONG width, height;
  ULONG compression;
  LONGLONG interval;
};
RowSummary Summary(const KS_DATARANGE_VIDEO& range) {
  const KS_BITMAPINFOHEADER& bmi = range.VideoInfoHeader.bmiHeader;
  return {bmi.biWidth, bmi.biHeight, bmi.biCompression, range.VideoInfoHeader.AvgTimePerFrame};
}
bool SameRow(const KS_DATARANGE_VIDEO& a, const KS_DATARANGE_VIDEO& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr ULONG kYuy2 = 0x32595559;  // 'YUY2'

// "<prefix><n>" for n from `first` to `last`.
std::vector<std::wstring> Numbered(const wchar_t* prefix, unsigned first, unsigned last) {
  std::vector<std::wstring> names;
  for (unsigned n = first; n <= last; ++n) names.push_back(prefix + std::to_wstring(n));
  return names;
}

std::vector<std::wstring> Joined(std::initializer_list<std::vector<std::wstring>> lists) {
  std::vector<std::wstring> joined;
  for (const std::vector<std::wstring>& list : lists) joined.insert(joined.end(), list.begin(), list.end());
  return joined;
}

// In the order of std::sort, as the names found are compared: "hdvideo10" before "hdvideo2".
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(VideoFilter, EachInputIsAFilterNumberedAcrossBoards) {
  const BoardRow& row = GetParam();
  CaptureRig rig({RigBoard{row.id, 0, {}}, RigBoard{row.id, 1, {}}});
  // Two boards of the row, at indexes 0 and 1: the second numbers its inputs on from the first's.
  const unsigned inputs = 2 * row.videoInputs;
  std::vector<std::wstring> capture = ReferenceStrings(KSCATEGORY_CAPTURE);
  std::sort(capture.begin(), capture.end());
  // The capture category also holds each input's audio filter where the board has them, and each line-in's.
  EXPECT_EQ(capture, Sorted(Joined({Numbered(L"hdaudio", 1, row.inputAudio ? inputs : 0),
                                    Numbered(L"hdvideo", 1, inputs), Numbered(L"linein", 1, 2 * row.lineIns)})));
  std::vector<std::wstring> video = ReferenceStrings(KSCATEGORY_VIDEO);
  std::sort(video.begin(), video.end());
  EXPECT_EQ(video, Sorted(Numbered(L"hdvideo", 1, inputs)));
}

// One range of a family's list as both pins offer it.
struct RangeSpot {
  size_t index;
  ULONG compression;  // a fourcc, or 0 for RGB
  WORD bitCount;
  LONG width, height;
  LONGLONG interval;  // 100 ns units
  ULONG imageBytes;
  ULONG bitRate;  // image bits a second, 0xFFFFFFFF when they do not fit
};

struct MatchInputCase {
  const char* name;
  RigInput input;
  LONG width, height, interval;  // the row expected first
  size_t fixedIndex;             // where that row sits in the fixed order
};

constexpr ULONG kNv12 = 0x3231564E;  // 'NV12'
constexpr ULONG kRgb = 0;

// What each family's list holds at a few telling indexes (first and last of each format, rates that are not whole,
// bit rates that do not fit in 32 bits), and the row a current input promotes when the settings ask for it.
struct FamilyRanges {
  const test_boards::FamilyFacts* family;
  std::vector<RangeSpot> spots;  // the first at index 0
  std::vector<MatchInputCase> matches;
  MatchInputCase settings;  // an input whose range is not first in the fixed order
};

// The wide list families 2 and 4 share, as either offers it.
FamilyRanges WideRangesOf(const test_boards::FamilyFacts& family) {
  return {&family,
          {{0, kYuy2, 16, 1920, 1080, 166666, 4147200, 1990656000},
           {1, kYuy2, 16, 3840, 2160, 166666, 16588800, 0xFFFFFFFF},
           {55, kYuy2, 16, 720, 400, 166666, 576000, 276480000},
           {56, kNv12, 12, 3840, 2160, 166666, 12441600, 0xFFFFFFFF},
           {84, kNv12, 12, 1280, 720, 166666, 1382400, 663552000},
           {108, kRgb, 32, 1920, 1080, 166666, 8294400, 3981312000},
           {157, kRgb, 24, 720, 400, 166666, 864000, 414720000}},
          {{"3840x2160", RigInput{true, 3840, 2160, false}, 3840, 2160, 166666, 1},
           {"1920x1080 is first already", RigInput{true, 1920, 1080, false}, 1920, 1080, 166666, 0},
           {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 166666,
            0}},
          {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 0}};
}

const FamilyRanges kFamilyRanges[] = {
    {&test_boards::kFamily1,
     {{0, kYuy2, 16, 1920, 1080, 166666, 4147200, 1990656000},
      {3, kYuy2, 16, 1920, 1080, 166833, 4147200, 1988665344},
      {37, kNv12, 12, 1920, 1080, 166666, 3110400, 1492992000},
      {78, kRgb, 32, 1920, 1200, 166666, 9216000, 0xFFFFFFFF},
      {110, kRgb, 24, 720, 400, 166666, 864000, 414720000}},
     {{"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5},
      {"720x576 has no 60 fps row: the first match", RigInput{true, 720, 576, false}, 720, 576, 200000, 27},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 166666, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5}},
    WideRangesOf(test_boards::kFamily2),
    // Family 4 offers the same wide list as family 2; its two-part boards take 3840x2160 on every transport.
    WideRangesOf(test_boards::kFamily4),
    // Family 5: 4K rows at 30 and 25 only, 2560x1440 up to 144 fps, NV12 from 3840x2160 at 25, the RGB modes twice.
    // Its first transport carries no 3840x2160 frame (the board's own test covers that input on the others).
    {&test_boards::kFamily5,
     {{0, kYuy2, 16, 1920, 1080, 166666, 4147200, 1990656000},
      {1, kYuy2, 16, 3840, 2160, 333333, 16588800, 3981312000},
      {10, kYuy2, 16, 2560, 1440, 69444, 7372800, 0xFFFFFFFF},
      {19, kYuy2, 16, 1920, 1080, 166833, 4147200, 1988665344},
      {48, kNv12, 12, 3840, 2160, 400000, 12441600, 2488320000},
      {87, kNv12, 12, 720, 400, 166666, 432000, 207360000},
      {88, kRgb, 32, 1920, 1080, 166666, 8294400, 3981312000},
      {137, kRgb, 24, 720, 400, 166666, 864000, 414720000}},
     {{"2560x1440", RigInput{true, 2560, 1440, false}, 2560, 1440, 166666, 5},
      {"1920x1080 is first already", RigInput{true, 1920, 1080, false}, 1920, 1080, 166666, 0},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 166666, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 21}},
    // Family 6: its 33 modes in YUY2, then each mode in RGB24, RGB32 and NV12 side by side; portrait modes last.
    {&test_boards::kFamily6,
     {{0, kYuy2, 16, 1920, 1080, 166666, 4147200, 1990656000},
      {3, kYuy2, 16, 1920, 1080, 166833, 4147200, 1988665344},
      {28, kYuy2, 16, 1080, 1920, 166666, 4147200, 1990656000},
      {33, kRgb, 24, 1920, 1080, 166666, 6220800, 2985984000},
      {34, kRgb, 32, 1920, 1080, 166666, 8294400, 3981312000},
      {35, kNv12, 12, 1920, 1080, 166666, 3110400, 1492992000},
      {131, kNv12, 12, 1080, 1920, 400000, 3110400, 622080000}},
     {{"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5},
      {"1920x1080 is first already", RigInput{true, 1920, 1080, false}, 1920, 1080, 166666, 0},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 166666, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5}},
    {&test_boards::kFamily3,
     {{0, kYuy2, 16, 720, 480, 166666, 691200, 331776000},
      {5, kNv12, 12, 640, 480, 166666, 460800, 221184000},
      {9, kRgb, 32, 720, 576, 400000, 1658880, 331776000},
      {14, kRgb, 24, 720, 480, 166666, 1036800, 497664000},
      {19, kNv12, 12, 720, 576, 200000, 622080, 248832000}},
     {{"720x576 has no 60 fps row: its first, at 50", RigInput{true, 720, 576, false}, 720, 576, 200000, 2},
      {"640x480", RigInput{true, 640, 480, false}, 640, 480, 166666, 1},
      {"720x480 is first already", RigInput{true, 720, 480, false}, 720, 480, 166666, 0},
      {"interlaced 720x288 fields are a 576-line frame", RigInput{true, 720, 288, true}, 720, 576, 200000, 2}},
     {"640x480", RigInput{true, 640, 480, false}, 640, 480, 166666, 1}},
    // Family 7: YUY2 only, five rates of 1920x1080 and of 1280x720, then 800x600 at 60 and 30. Match Input goes by
    // the size alone: the size's first row, whatever the input's rate.
    {&test_boards::kFamily7,
     {{0, kYuy2, 16, 1920, 1080, 166666, 4147200, 1990656000},
      {3, kYuy2, 16, 1920, 1080, 166833, 4147200, 1988665344},
      {5, kYuy2, 16, 1280, 720, 166666, 1843200, 884736000},
      {11, kYuy2, 16, 800, 600, 333333, 960000, 230400000}},
     {{"800x600", RigInput{true, 800, 600, false}, 800, 600, 166666, 10},
      {"1280x720 at 25: the size's first row, at 60", RigInput{true, 1280, 720, false, 25}, 1280, 720, 166666, 5},
      {"1920x1080 is first already", RigInput{true, 1920, 1080, false}, 1920, 1080, 166666, 0},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 166666, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5}},
    // Family 8: nine YUY2, six NV12 and eight RGB32 modes up to 1920x1080 at 60, 30 and 25 fps.
    {&test_boards::kFamily8,
     {{0, kYuy2, 16, 1920, 1080, 333333, 4147200, 995328000},
      {4, kYuy2, 16, 640, 480, 166666, 614400, 294912000},
      {9, kNv12, 12, 1920, 1080, 333333, 3110400, 746496000},
      {16, kRgb, 32, 1920, 1080, 333333, 8294400, 1990656000},
      {22, kRgb, 32, 720, 576, 400000, 1658880, 331776000}},
     {{"1280x720 at 60: the size's first row, at 30", RigInput{true, 1280, 720, false}, 1280, 720, 333333, 2},
      {"720x576", RigInput{true, 720, 576, false}, 720, 576, 400000, 8},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 333333, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 333333, 2}},
    // Family 9: 1920x1080 from 25 fps up, the portrait modes last of YUY2, then NV12 and RGB24 (no RGB32). Match Input
    // goes by the size alone.
    {&test_boards::kFamily9,
     {{0, kYuy2, 16, 1920, 1080, 400000, 4147200, 829440000},
      {3, kYuy2, 16, 1920, 1080, 166833, 4147200, 1988665344},
      {24, kYuy2, 16, 1920, 1200, 166666, 4608000, 2211840000},
      {32, kYuy2, 16, 1080, 1920, 166666, 4147200, 1990656000},
      {53, kNv12, 12, 1920, 1200, 166666, 3456000, 1658880000},
      {61, kRgb, 24, 1920, 1080, 166666, 6220800, 2985984000},
      {78, kRgb, 24, 1920, 1200, 166666, 6912000, 3317760000},
      {85, kRgb, 24, 720, 400, 166666, 864000, 414720000}},
     {{"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5},
      {"800x600", RigInput{true, 800, 600, false}, 800, 600, 166666, 21},
      {"1920x1080 at 60: the size's first row, at 25", RigInput{true, 1920, 1080, false}, 1920, 1080, 400000, 0},
      {"interlaced 1920x540 fields are a 1080-line frame", RigInput{true, 1920, 540, true}, 1920, 1080, 400000, 0}},
     {"1280x720", RigInput{true, 1280, 720, false}, 1280, 720, 166666, 5}},
};

const FamilyRanges& RangesOf(const test_boards::FamilyFacts* family) {
  for (const FamilyRanges& ranges : kFamilyRanges)
    if (ranges.family == family) return ranges;
  ADD_FAILURE() << "no expected ranges for the row's family";
  return kFamilyRanges[0];
}

TEST_P(VideoFilter, EveryPinOffersTheFamilysRangesInTheFixedOrder) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  std::vector<KS_DATARANGE_VIDEO> capture = Ranges(filter, kCapturePin);
  std::vector<KS_DATARANGE_VIDEO> preview = Ranges(filter, kPreviewPin);
  CloseHandle(filter);
  ASSERT_EQ(capture.size(), GetParam().family->videoRanges);
  if (GetParam().family->videoPins < 2) {
    EXPECT_TRUE(preview.empty()) << "a filter with one pin lists no second";
  } else {
    ASSERT_EQ(preview.size(), GetParam().family->videoRanges);
    for (size_t i = 0; i < capture.size(); ++i) EXPECT_TRUE(SameRow(capture[i], preview[i])) << i;
  }

  const KS_DATARANGE_VIDEO& row0 = capture[0];
  const RangeSpot& first = RangesOf(GetParam().family).spots.front();
  EXPECT_EQ(row0.DataRange.FormatSize, 296u);
  EXPECT_EQ(row0.DataRange.SampleSize, first.imageBytes);
  EXPECT_EQ(static_cast<ULONG>(row0.ConfigCaps.MinBitsPerSecond), first.bitRate);
  EXPECT_TRUE(IsEqualGUID(row0.DataRange.MajorFormat, KSDATAFORMAT_TYPE_VIDEO));
  for (const RangeSpot& spot : RangesOf(GetParam().family).spots) {
    SCOPED_TRACE("range " + std::to_string(spot.index));
    const KS_VIDEOINFOHEADER& info = capture.at(spot.index).VideoInfoHeader;
    EXPECT_EQ(info.bmiHeader.biCompression, spot.compression);
    EXPECT_EQ(info.bmiHeader.biBitCount, spot.bitCount);
    EXPECT_EQ(info.bmiHeader.biWidth, spot.width);
    EXPECT_EQ(info.bmiHeader.biHeight, spot.height);
    EXPECT_EQ(info.AvgTimePerFrame, spot.interval);
    EXPECT_EQ(info.bmiHeader.biSizeImage, spot.imageBytes);
    EXPECT_EQ(info.dwBitRate, spot.bitRate);
  }
}

constexpr uint32_t kMatchInput = 4;  // the settings value's bit that lists the current input's range first

TEST_P(VideoFilter, MatchInputListsTheRangeOfTheCurrentInputFirst) {
  const uint32_t defaults = GetParam().family->defaultSettings;
  for (const MatchInputCase& c : RangesOf(GetParam().family).matches) {
    SCOPED_TRACE(c.name);
    CaptureRig rig({RigBoard{GetParam().id, 0, {c.input}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    // With no value saved, the family's default decides.
    HANDLE unsaved = OpenVideoFilter(L"hdvideo1");
    const std::vector<KS_DATARANGE_VIDEO> byDefault = Ranges(unsaved, kCapturePin);
    CloseHandle(unsaved);
    rig.SetSettings(0, defaults & ~kMatchInput);
    HANDLE fixed = OpenVideoFilter(L"hdvideo1");
    const std::vector<KS_DATARANGE_VIDEO> order = Ranges(fixed, kCapturePin);
    rig.SetSettings(0, 4);
    HANDLE matched = OpenVideoFilter(L"hdvideo1");
    const std::vector<KS_DATARANGE_VIDEO> promoted = Ranges(matched, kCapturePin);
    // The filter opened before the value changed keeps the fixed order.
    const std::vector<KS_DATARANGE_VIDEO> stillFixed = Ranges(fixed, kCapturePin);
    CloseHandle(matched);
    CloseHandle(fixed);
    ASSERT_EQ(promoted.size(), GetParam().family->videoRanges);
    ASSERT_EQ(order.size(), promoted.size());
    const RowSummary first = Summary(promoted[0]);
    EXPECT_EQ(first.width, c.width);
    EXPECT_EQ(first.height, c.height);
    EXPECT_EQ(first.compression, kYuy2);
    EXPECT_EQ(first.interval, c.interval);
    EXPECT_TRUE(SameRow(promoted[0], order[c.fixedIndex]));
    for (size_t i = 0; i < c.fixedIndex; ++i) EXPECT_TRUE(SameRow(promoted[i + 1], order[i])) << i;
    for (size_t i = c.fixedIndex + 1; i < order.size(); ++i) EXPECT_TRUE(SameRow(promoted[i], order[i])) << i;
    EXPECT_TRUE(SameRow(stillFixed[0], order[0]));
    ASSERT_EQ(byDefault.size(), order.size());
    const std::vector<KS_DATARANGE_VIDEO>& expectedByDefault = (defaults & kMatchInput) != 0 ? promoted : order;
    for (size_t i = 0; i < order.size(); ++i) EXPECT_TRUE(SameRow(byDefault[i], expectedByDefault[i])) << i;
  }
}

// Family 5's first transport carries no 3840x2160 frame; its packed 12-bit one does, and Match Input then lists that
// input's first YUY2 row, at 30 fps, first.
TEST(Family5MatchInput, A3840x2160InputOnThePackedTransportListsItsRowFirst) {
  RigBoard board{test_boards::kF5.id, 0, {RigInput{true, 3840, 2160, false}}};
  board.transport = 1;
  CaptureRig rig({board});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, kMatchInput);
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  const std::vector<KS_DATARANGE_VIDEO> ranges = Ranges(filter, kCapturePin);
  CloseHandle(filter);
  ASSERT_EQ(ranges.size(), test_boards::kFamily5.videoRanges);
  const RowSummary first = Summary(ranges[0]);
  EXPECT_EQ(first.width, 3840);
  EXPECT_EQ(first.height, 2160);
  EXPECT_EQ(first.compression, kYuy2);
  EXPECT_EQ(first.interval, 333333);
  // The fixed order's first row moved to second place.
  EXPECT_EQ(Summary(ranges[1]).width, 1920);
  EXPECT_EQ(Summary(ranges[1]).height, 1080);
}

struct SettingsCase {
  const char* name;
  uint32_t type;
  std::vector<uint8_t> bytes;
  std::optional<bool> matchInput;  // empty: the value is invalid and the family's default decides
};

TEST_P(SettingsValue, OnlyAValidFourByteDwordChangesTheSettings) {
  const SettingsCase cases[] = {
      {"4 as a DWORD", test_rig::kRegDword, {4, 0, 0, 0}, true},
      {"5 as a DWORD", test_rig::kRegDword, {5, 0, 0, 0}, true},
      {"3 as a DWORD", test_rig::kRegDword, {3, 0, 0, 0}, false},
      {"0x0C is invalid as a whole, not reduced to 4", test_rig::kRegDword, {0x0C, 0, 0, 0}, {}},
      {"0xFFFFFFFF", test_rig::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
      {"4 as REG_BINARY", test_rig::kRegBinary, {4, 0, 0, 0}, {}},
      {"4 as REG_QWORD", test_rig::kRegQword, {4, 0, 0, 0, 0, 0, 0, 0}, {}},
  };
  const FamilyRanges& ranges = RangesOf(GetParam().family);
  const MatchInputCase& input = ranges.settings;
  const RangeSpot& fixedFirst = ranges.spots.front();
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig rig({RigBoard{GetParam().id, 0, {input.input}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    rig.SetSettingsValue(0, c.type, c.bytes);
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    const bool matchInput = c.matchInput.value_or((GetParam().family->defaultSettings & kMatchInput) != 0);
    const RowSummary first = Summary(Ranges(filter, kCapturePin)[0]);
    EXPECT_EQ(first.width, matchInput ? input.width : fixedFirst.width);
    EXPECT_EQ(first.height, matchInput ? input.height : fixedFirst.height);
    CloseHandle(filter);
  }
}

// The capture pin's first YUY2 640x480 range, or where the family offers none its smallest YUY2 range: small buffers.
KS_DATARANGE_VIDEO SmallRange(HANDLE filter) {
  const std::vector<KS_DATARANGE_VIDEO> ranges = Ranges(filter, kCapturePin);
  if (const std::optional<size_t> vga = video_test::FindRange(filter, kYuy2, 16, 640, 480)) return ranges.at(*vga);
  const KS_DATARANGE_VIDEO* smallest = nullptr;
  auto pixels = [](const KS_DATARANGE_VIDEO& r) {
    return static_cast<int64_t>(r.VideoInfoHeader.bmiHeader.biWidth) * r.VideoInfoHeader.bmiHeader.biHeight;
  };
  for (const KS_DATARANGE_VIDEO& range : ranges) {
    const bool yuy2 = range.VideoInfoHeader.bmiHeader.biCompression == kYuy2;
    if (yuy2 && (smallest == nullptr || pixels(range) < pixels(*smallest))) smallest = &range;
  }
  EXPECT_NE(smallest, nullptr) << "the filter lists no YUY2 range";
  return smallest != nullptr ? *smallest : KS_DATARANGE_VIDEO{};
}

// The largest image a pin of the family takes for a YUY2 range: its rows at the widest pitch a buffer can be given.
ULONG WidestImage(const test_boards::FamilyFacts& family, const KS_DATARANGE_VIDEO& range) {
  const KS_BITMAPINFOHEADER& bmi = range.VideoInfoHeader.bmiHeader;
  const ULONG row = 2 * static_cast<ULONG>(bmi.biWidth);
  const ULONG widestRow = family.paddedRows ? (row + 1023) / 1024 * 1024 : row;
  return widestRow * static_cast<ULONG>(bmi.biHeight);
}

// A connection format for `range`, as the filter's intersection builds it.
std::vector<uint64_t> FormatFor(HANDLE filter, const KS_DATARANGE_VIDEO& range) {
  return ks_app::Intersect(filter, kCapturePin, range);
}
KS_VIDEOINFOHEADER& VideoInfo(std::vector<uint64_t>& format) {
  return *reinterpret_cast<KS_VIDEOINFOHEADER*>(reinterpret_cast<KSDATAFORMAT*>(format.data()) + 1);
}

TEST_P(VideoPin, OwnsAClientSlotFromAcquireToStopAndStartsTheChannelWhenPaused) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::vector<KS_DATARANGE_VIDEO> ranges = Ranges(filter, kCapturePin);
  std::vector<uint64_t> format = FormatFor(filter, ranges[0]);
  ASSERT_FALSE(format.empty());
  EXPECT_EQ(reinterpret_cast<KSDATAFORMAT*>(format.data())->FormatSize, 64u + 48u + 40u);
  HANDLE pin = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u);
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 1u);
  EXPECT_FALSE(rig.ChannelRunning(0, 0));
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
  EXPECT_TRUE(rig.ChannelRunning(0, 0));
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_RUN));
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  EXPECT_FALSE(rig.ChannelRunning(0, 0));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 1u);
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u);
  CloseHandle(pin);
  CloseHandle(filter);
}

TEST_P(VideoPinClients, OnePinSteppingDownLeavesTheOtherPinsPacingRunning) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::vector<uint64_t> format = FormatFor(filter, Ranges(filter, kCapturePin)[0]);
  const video_test::SecondPin second(filter, L"hdvideo1", GetParam().family->videoPins);
  HANDLE capture = nullptr;
  HANDLE preview = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &capture), 0u);
  ASSERT_EQ(ks_app::CreatePin(second.Filter(), second.PinId(), reinterpret_cast<KSDATAFORMAT*>(format.data()),
                              &preview),
            0u);
  for (HANDLE pin : {capture, preview}) {
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_RUN));
  }
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 2u);
  ASSERT_TRUE(ks_app::SetState(preview, KSSTATE_PAUSE));
  ASSERT_TRUE(ks_app::SetState(preview, KSSTATE_ACQUIRE));
  EXPECT_TRUE(rig.ChannelRunning(0, 0)) << "the capture pin still streams";
  ASSERT_TRUE(ks_app::SetState(capture, KSSTATE_PAUSE));
  ASSERT_TRUE(ks_app::SetState(capture, KSSTATE_ACQUIRE));
  for (HANDLE pin : {capture, preview}) {
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
    CloseHandle(pin);
  }
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u);
  EXPECT_FALSE(rig.ChannelRunning(0, 0)) << "no client is left: the channel is disabled";
  CloseHandle(filter);
}

TEST_P(VideoPinClients, TheSeventeenthClientOfAChannelIsRefusedAndTakesNothing) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  std::vector<HANDLE> filters, pins;
  for (int i = 0; i < 17; ++i) {
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    std::vector<uint64_t> format = FormatFor(filter, SmallRange(filter));
    HANDLE pin = nullptr;
    ASSERT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin), 0u);
    const bool acquired = ks_app::SetState(pin, KSSTATE_ACQUIRE);
    EXPECT_EQ(acquired, i < 16) << "client " << i;
    filters.push_back(filter);
    pins.push_back(pin);
  }
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 16u);
  for (size_t i = 0; i < pins.size(); ++i) {
    ks_app::SetState(pins[i], KSSTATE_STOP);
    CloseHandle(pins[i]);
    CloseHandle(filters[i]);
  }
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u);
}

TEST_P(VideoPin, AFailedAcquireGivesBackTheSlotAndItsReference) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::vector<uint64_t> format = FormatFor(filter, SmallRange(filter));
  HANDLE pin = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin), 0u);
  // The next buffer of the pin's tag, taken after the slot was reserved: the message-frame buffer, or on a family whose
  // pins allocate untagged, whichever untagged buffer ACQUIRE takes first.
  rig.FailNextPoolAllocation(GetParam().family->pinBufferTag);
  EXPECT_FALSE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u) << "the slot is given back";
  // Nothing stays held: a second try acquires normally and owns exactly one slot.
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  EXPECT_EQ(rig.AllocatedSlots(0, 0), 1u);
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
  CloseHandle(pin);
  CloseHandle(filter);
}

struct MalformedCase {
  const char* name;
  void (*spoil)(KS_VIDEOINFOHEADER&, ULONG widestImage);
  bool otherGeometry = false;  // the range's geometry changed: a family with strict formats answers STATUS_NO_MATCH
};

TEST_P(VideoPin, MalformedFormatsAreRefusedBeforeAnythingIsAllocated) {
  const MalformedCase cases[] = {
      {"bitmap header shorter than its structure", [](KS_VIDEOINFOHEADER& v, ULONG) { v.bmiHeader.biSize = 39; }},
      {"image one byte short of the frame", [](KS_VIDEOINFOHEADER& v, ULONG) { v.bmiHeader.biSizeImage -= 1; }},
      {"frame interval 0", [](KS_VIDEOINFOHEADER& v, ULONG) { v.AvgTimePerFrame = 0; }},
      {"negative frame interval", [](KS_VIDEOINFOHEADER& v, ULONG) { v.AvgTimePerFrame = -166666; }},
      {"YUY2 with a negative height",
       [](KS_VIDEOINFOHEADER& v, ULONG) { v.bmiHeader.biHeight = -v.bmiHeader.biHeight; }, true},
      // The work buffer is biSizeImage bytes: an application must not size a kernel allocation.
      {"image of 2 GiB", [](KS_VIDEOINFOHEADER& v, ULONG) { v.bmiHeader.biSizeImage = 0x7FFFFFFF; }},
      {"image one byte above the widest pitch",
       [](KS_VIDEOINFOHEADER& v, ULONG widest) { v.bmiHeader.biSizeImage = widest + 1; }},
  };
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  const KS_DATARANGE_VIDEO small = SmallRange(filter);
  const ULONG widest = WidestImage(*GetParam().family, small);
  const std::vector<uint64_t> good = FormatFor(filter, small);
  const size_t poolBefore = rig.PoolBlocks();
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> format = good;
    c.spoil(VideoInfo(format), widest);
    HANDLE pin = nullptr;
    const bool noMatch = c.otherGeometry && GetParam().family->strictFormats;
    EXPECT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin),
              static_cast<DWORD>(noMatch ? ERROR_NO_MATCH : ERROR_INVALID_PARAMETER));
    EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u);
    EXPECT_EQ(rig.PoolBlocks(), poolBefore) << "nothing stays allocated for a refused pin";
  }
  // The widest pitch itself is a format the pin takes, and it streams.
  std::vector<uint64_t> format = good;
  VideoInfo(format).bmiHeader.biSizeImage = widest;
  HANDLE pin = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter, kCapturePin, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  EXPECT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
  CloseHandle(pin);
  CloseHandle(filter);
}

INSTANTIATE_TEST_SUITE_P(Boards, VideoFilter, ::testing::ValuesIn(test_boards::kEveryBoard), test_boards::RowName{});
INSTANTIATE_TEST_SUITE_P(Boards, VideoPin, ::testing::ValuesIn(test_boards::kEveryBoard), test_boards::RowName{});
INSTANTIATE_TEST_SUITE_P(Boards, SettingsValue, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});
INSTANTIATE_TEST_SUITE_P(Boards, VideoPinClients, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});

}  // namespace
