// Family 2's 158 video data ranges: the order the pins prefer, the records built for its sizes and its high rates,
// and the list both pins offer.
#include <gtest/gtest.h>

#include "driver/common/ks_guids.h"
#include "driver/families/f2/device/input_rule.h"
#include "driver/families/f2/video/family2_ranges.h"

namespace {

using family2::kVideoRangeCount;
using family2::VideoDataRangeList;
using family2::VideoDataRanges;

const KS_DATARANGE_VIDEO& Range(ULONG index) { return VideoDataRanges.Ranges[index]; }

struct Landmark {
  ULONG index;
  const GUID* subtype;
  LONG width;
  LONG height;
  LONGLONG interval;  // 100 ns
};

// The first and last row of each format's span, and rows where the order is easy to get wrong.
const Landmark kLandmarks[] = {
    {0, &ks_guids::kSubtypeYuy2, 1920, 1080, 166666},
    {1, &ks_guids::kSubtypeYuy2, 3840, 2160, 166666},
    {5, &ks_guids::kSubtypeYuy2, 4096, 2160, 166666},
    {13, &ks_guids::kSubtypeYuy2, 2560, 1440, 83333},
    {14, &ks_guids::kSubtypeYuy2, 2560, 1440, 69444},
    {21, &ks_guids::kSubtypeYuy2, 1920, 1080, 166833},
    {25, &ks_guids::kSubtypeYuy2, 1920, 1080, 41666},
    {33, &ks_guids::kSubtypeYuy2, 1280, 720, 41666},
    {55, &ks_guids::kSubtypeYuy2, 720, 400, 166666},
    {56, &ks_guids::kSubtypeNv12, 3840, 2160, 166666},
    {74, &ks_guids::kSubtypeNv12, 1920, 1080, 41666},
    {84, &ks_guids::kSubtypeNv12, 1280, 720, 166666},
    {91, &ks_guids::kSubtypeNv12, 1280, 720, 166666},
    {107, &ks_guids::kSubtypeNv12, 720, 400, 166666},
    {108, &ks_guids::kSubtypeRgb32, 1920, 1080, 166666},
    {125, &ks_guids::kSubtypeRgb32, 1920, 1200, 166666},
    {132, &ks_guids::kSubtypeRgb32, 720, 400, 166666},
    {133, &ks_guids::kSubtypeRgb24, 1920, 1080, 166666},
    {157, &ks_guids::kSubtypeRgb24, 720, 400, 166666},
};

TEST(Family2Ranges, LandmarkRowsInThePinsOrder) {
  static_assert(kVideoRangeCount == 158);
  for (const Landmark& l : kLandmarks) {
    SCOPED_TRACE(l.index);
    const KS_DATARANGE_VIDEO& r = Range(l.index);
    EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, *l.subtype));
    EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biWidth, l.width);
    EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biHeight, l.height);
    EXPECT_EQ(r.VideoInfoHeader.AvgTimePerFrame, l.interval);
    EXPECT_EQ(r.ConfigCaps.MinFrameInterval, l.interval);
    EXPECT_EQ(r.ConfigCaps.MaxFrameInterval, l.interval);
  }
}

// Each format fills one span; the RGB24 rows repeat the RGB32 rows' sizes and rates in the same order, and no RGB row
// is larger than 1920 x 1200.
TEST(Family2Ranges, FormatSpans) {
  const struct {
    ULONG first, last;
    const GUID* subtype;
    USHORT bitCount;
  } spans[] = {{0, 55, &ks_guids::kSubtypeYuy2, 16},
               {56, 107, &ks_guids::kSubtypeNv12, 12},
               {108, 132, &ks_guids::kSubtypeRgb32, 32},
               {133, 157, &ks_guids::kSubtypeRgb24, 24}};
  for (const auto& span : spans) {
    for (ULONG i = span.first; i <= span.last; ++i) {
      const KS_DATARANGE_VIDEO& r = Range(i);
      EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, *span.subtype)) << "row " << i;
      EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biBitCount, span.bitCount) << "row " << i;
    }
  }
  for (ULONG i = 108; i <= 132; ++i) {
    const KS_VIDEOINFOHEADER& rgb32 = Range(i).VideoInfoHeader;
    const KS_VIDEOINFOHEADER& rgb24 = Range(i + 25).VideoInfoHeader;
    EXPECT_EQ(rgb24.bmiHeader.biWidth, rgb32.bmiHeader.biWidth) << "row " << i;
    EXPECT_EQ(rgb24.bmiHeader.biHeight, rgb32.bmiHeader.biHeight) << "row " << i;
    EXPECT_EQ(rgb24.AvgTimePerFrame, rgb32.AvgTimePerFrame) << "row " << i;
    EXPECT_LE(rgb32.bmiHeader.biWidth, 1920) << "row " << i;
    EXPECT_LE(rgb32.bmiHeader.biHeight, 1200) << "row " << i;
  }
}

// Image sizes of the 4096-wide formats, and bit rates at the high rates, some of which exceed the 32-bit field.
TEST(Family2Ranges, SizesAndBitRatesOfTheLargeAndFastFormats) {
  const struct {
    ULONG index;
    ULONG imageSize;
    ULONG bitRate;
  } rows[] = {
      {5, 4096u * 2160 * 2, 0xFFFFFFFFu},       // YUY2 4096x2160 at 60: 8,493,465,600 bit/s, capped
      {8, 4096u * 2160 * 2, 3538944000u},       // YUY2 4096x2160 at 25
      {31, 1280u * 720 * 2, 1769472000u},       // YUY2 1280x720 at 120
      {32, 1280u * 720 * 2, 2123366400u},       // YUY2 1280x720 at 144
      {33, 1280u * 720 * 2, 3538944000u},       // YUY2 1280x720 at 240
      {25, 1920u * 1080 * 2, 0xFFFFFFFFu},      // YUY2 1920x1080 at 240: 7,962,624,000 bit/s, capped
      {60, 4096u * 2160 * 3 / 2, 0xFFFFFFFFu},  // NV12 4096x2160 at 60: 6,370,099,200 bit/s, capped
      {75, 1920u * 1080 * 3 / 2, 2985984000u},  // NV12 1920x1080 at 120
      {81, 1280u * 720 * 3 / 2, 2654208000u},   // NV12 1280x720 at 240
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    const KS_DATARANGE_VIDEO& r = Range(row.index);
    EXPECT_EQ(r.DataRange.SampleSize, row.imageSize);
    EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biSizeImage, row.imageSize);
    EXPECT_EQ(r.VideoInfoHeader.dwBitRate, row.bitRate);
    EXPECT_EQ(r.ConfigCaps.MinBitsPerSecond, static_cast<LONG>(row.bitRate));
  }
}

// The pins offer the table's rows in the table's order.
TEST(Family2Ranges, ListPointsAtEveryRowInOrder) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    EXPECT_EQ(VideoDataRangeList.Entries[i], &VideoDataRanges.Ranges[i].DataRange) << "row " << i;
  }
}

// Every format the pins offer is one an input of that size can deliver.
TEST(Family2Ranges, EverySizeOfferedIsADeliverableInput) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    const KS_BITMAPINFOHEADER& bmi = Range(i).VideoInfoHeader.bmiHeader;
    EXPECT_TRUE(family2::AcceptsInput(0, static_cast<ULONG>(bmi.biWidth), static_cast<ULONG>(bmi.biHeight), 0))
        << "row " << i << ": " << bmi.biWidth << "x" << bmi.biHeight;
  }
}

}  // namespace
