// Family 5's 138 video data ranges in the pins' order: each block of rows (YUY2, NV12, RGB32, RGB24) with its modes
// in order, the records' sizes, intervals and bit rates, and the list both pins offer.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f5/device/board_model.h"
#include "driver/families/f5/video/family5_ranges.h"

namespace {

using family5::kVideoRangeCount;
using family5::VideoDataRangeList;
using family5::VideoDataRanges;

struct Mode {
  LONG width, height;
  int rate;  // 5994 for 59.94
};

// "1920x1080@60 ..." as the board's format list reads.
std::vector<Mode> ModesOf(const char* text) {
  std::vector<Mode> modes;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    Mode m{};
    // A word that does not parse fails the test but still adds its mode, so the rows after it keep
    // their numbers.
    EXPECT_EQ(std::sscanf(word.c_str(), "%dx%d@%d", &m.width, &m.height, &m.rate), 3) << word;
    modes.push_back(m);
  }
  return modes;
}

// Frame intervals in units of 100 ns, cut to whole units: 10,000,000 / 60 = 166,666.67 gives
// 166666, and 10,000,000 / 59.94 gives 166833. Rounding up would not match the table.
LONGLONG IntervalOf(int rate) {
  switch (rate) {
    case 60: return 166666;
    case 5994: return 166833;
    case 50: return 200000;
    case 30: return 333333;
    case 25: return 400000;
    case 120: return 83333;
    case 144: return 69444;
  }
  // A rate without a case is reported by name here; the 0 returned would otherwise show up only as
  // a puzzling interval mismatch.
  ADD_FAILURE() << "rate " << rate;
  return 0;
}

// These 48 modes are rows 0 to 47. Other tests name rows by number, such as row 5 for 2560 x 1440
// at 60, so a mode added or moved here changes what they refer to.
constexpr char kYuy2Modes[] =
    "1920x1080@60 3840x2160@30 3840x2160@25 4096x2160@30 4096x2160@25 2560x1440@60 2560x1440@30 2560x1440@50 "
    "2560x1440@25 2560x1440@120 2560x1440@144 2560x2048@60 2560x1920@60 2560x1080@60 2560x1024@60 2560x1024@50 "
    "3440x1440@30 1920x1080@30 1920x1080@50 1920x1080@5994 1920x1080@25 1280x720@60 1280x720@30 1280x720@50 "
    "1280x720@5994 1280x720@25 1440x900@60 1440x1050@60 1024x768@60 1024x600@60 1280x800@60 1280x768@60 "
    "1280x960@60 1360x768@60 1680x1050@60 1280x1050@60 640x480@60 800x600@60 800x600@30 1600x1200@60 1920x1200@60 "
    "1600x900@60 1280x1024@60 720x576@50 720x576@25 720x480@60 720x480@30 720x400@60";
// Rows 48 to 87. 1280x720@60 stands here twice, as rows 64 and 71; dropping the second would shift
// every later row by one.
constexpr char kNv12Modes[] =
    "3840x2160@25 3840x2160@30 4096x2160@30 4096x2160@25 2560x1440@60 2560x1440@50 2560x1440@30 2560x1440@25 "
    "2560x2048@60 2560x1920@60 2560x1080@60 2560x1024@60 1920x1080@60 1920x1080@50 1920x1080@30 1920x1080@25 "
    "1280x720@60 1280x720@50 1280x720@30 1280x720@25 640x480@60 800x600@60 1024x768@60 1280x720@60 1440x900@60 "
    "1440x1050@60 1024x600@60 1280x800@60 1360x768@60 1680x1050@60 1280x1050@60 1600x1200@60 1920x1200@60 "
    "1600x900@60 1280x1024@60 1280x960@60 1280x768@60 720x576@25 720x480@30 720x400@60";
// Used for both RGB blocks: rows 88 to 112 are RGB32 and rows 113 to 137 are RGB24.
constexpr char kRgbModes[] =
    "1920x1080@60 1920x1080@50 1920x1080@25 1920x1080@30 1280x720@60 1280x720@50 640x480@60 800x600@60 "
    "1024x768@60 1440x900@60 1440x1050@60 1024x600@60 1280x800@60 1360x768@60 1680x1050@60 1280x1050@60 "
    "1600x1200@60 1920x1200@60 1600x900@60 1280x1024@60 1280x960@60 1280x768@60 720x576@25 720x480@30 720x400@60";

TEST(Family5Ranges, EveryRowInThePinsOrder) {
  const struct {
    const GUID* subtype;
    USHORT bitCount;
    std::vector<Mode> modes;
  } blocks[] = {{&ks_guids::kSubtypeYuy2, 16, ModesOf(kYuy2Modes)},
                {&ks_guids::kSubtypeNv12, 12, ModesOf(kNv12Modes)},
                {&ks_guids::kSubtypeRgb32, 32, ModesOf(kRgbModes)},
                {&ks_guids::kSubtypeRgb24, 24, ModesOf(kRgbModes)}};
  // Runs on across the four blocks, since the table is one flat array.
  ULONG i = 0;
  for (const auto& block : blocks) {
    for (const Mode& m : block.modes) {
      SCOPED_TRACE(testing::Message() << "row " << i << " " << m.width << "x" << m.height << "@" << m.rate);
      // Stops before reading past the table when the texts name more modes than it has; the count
      // check after the loops catches the opposite case.
      ASSERT_LT(i, kVideoRangeCount);
      const KS_DATARANGE_VIDEO& r = VideoDataRanges.Ranges[i];
      const KS_BITMAPINFOHEADER& bmi = r.VideoInfoHeader.bmiHeader;
      // Multiplied before the division by 8, because 12 / 8 alone would be cut to 1: NV12 at 1920
      // x 1080 takes 3,110,400 bytes.
      const ULONG imageSize = static_cast<ULONG>(m.width * m.height * block.bitCount / 8);
      const LONGLONG interval = IntervalOf(m.rate);
      EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, *block.subtype));
      EXPECT_EQ(bmi.biBitCount, block.bitCount);
      EXPECT_EQ(bmi.biWidth, m.width);
      EXPECT_EQ(bmi.biHeight, m.height);  // positive: RGB rows bottom-up
      EXPECT_EQ(bmi.biSizeImage, imageSize);
      EXPECT_EQ(r.DataRange.SampleSize, imageSize);
      EXPECT_EQ(r.VideoInfoHeader.AvgTimePerFrame, interval);
      EXPECT_EQ(r.ConfigCaps.MinFrameInterval, interval);
      // Minimum and maximum are equal: a row offers one fixed rate, and other rates have rows of
      // their own.
      EXPECT_EQ(r.ConfigCaps.MaxFrameInterval, interval);
      // Compares addresses, so the list must point at the table's own records; equal copies would
      // fail.
      EXPECT_EQ(VideoDataRangeList.Entries[i], &r.DataRange);
      ++i;
    }
  }
  EXPECT_EQ(i, kVideoRangeCount);
}

// The bit rate is width x height x bits x frames a second, saturated at 32 bits: 2560 x 1440 YUY2 at 120 and 144
// pass them, 4096 x 2160 at 30 just does not.
TEST(Family5Ranges, BitRatesSaturateAt32Bits) {
  // Row 3 comes to 4,246,732,800, just under the limit of 4,294,967,295, while row 9 would need
  // 7,077,888,000. The u suffixes keep the products unsigned, as row 3 would overflow a signed
  // int.
  const struct {
    ULONG row;
    ULONG bitRate;
  } cases[] = {{0, 1920u * 1080 * 16 * 60}, {3, 4096u * 2160 * 16 * 30}, {9, 0xFFFFFFFF}, {10, 0xFFFFFFFF}, {48, 3840u * 2160 * 12 * 25}};
  for (const auto& c : cases) {
    const KS_DATARANGE_VIDEO& r = VideoDataRanges.Ranges[c.row];
    EXPECT_EQ(r.VideoInfoHeader.dwBitRate, c.bitRate) << "row " << c.row;
    // This field is signed, so the same 32 bits are compared: a saturated rate reads as -1 and row
    // 3 as -48,234,496.
    EXPECT_EQ(r.ConfigCaps.MinBitsPerSecond, static_cast<LONG>(c.bitRate)) << "row " << c.row;
  }
}

// Every YUY2 or NV12 size offered fits one capture buffer as a YUY2 frame, the fill's bound.
TEST(Family5Ranges, EveryFrameOfferedFitsACaptureBuffer) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    const KS_BITMAPINFOHEADER& bmi = VideoDataRanges.Ranges[i].VideoInfoHeader.bmiHeader;
    // Takes two bytes a pixel whatever the row's own format; the largest is 4096 x 2160, at
    // 17,694,720 bytes. For RGB32 and RGB24 rows this is less than their own image size, so it
    // bounds the captured frame and not the converted picture.
    EXPECT_LE(static_cast<ULONG>(bmi.biWidth * bmi.biHeight * 2), family5::kCaptureBufferSize) << "row " << i;
  }
}

}  // namespace
