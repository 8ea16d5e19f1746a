// Family 3's 20 video data ranges in the pins' order, the list both pins offer, and the default capture settings
// value with the property handler that answers it.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/ks_guids.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/device/input_rule.h"
#include "driver/families/f3/video/capture_defaults.h"
#include "driver/families/f3/video/family3_ranges.h"

namespace {

using family3::kVideoRangeCount;
using family3::VideoDataRangeList;
using family3::VideoDataRanges;

// One expected data range. The image size is left out because the test derives it from width,
// height and bit count.
struct Row {
  const GUID* subtype;
  USHORT bitCount;
  LONG width;
  LONG height;
  LONGLONG interval;  // 100 ns
};

const GUID* const kYuy2 = &ks_guids::kSubtypeYuy2;
const GUID* const kNv12 = &ks_guids::kSubtypeNv12;
const GUID* const kRgb32 = &ks_guids::kSubtypeRgb32;
const GUID* const kRgb24 = &ks_guids::kSubtypeRgb24;
// Frame intervals are ten million units of 100 ns divided by the rate, with the fraction dropped:
// 10000000 / 60 gives 166666, not 166667.
constexpr LONGLONG k60 = 166666, k50 = 200000, k30 = 333333, k25 = 400000;

// Rows are compared by position, so moving a range in the driver fails the test even if the set
// stays the same. A new range needs its row here too: a missing one would be zero-filled, and its
// null subtype is dereferenced below.
const Row kExpected[kVideoRangeCount] = {
    {kYuy2, 16, 720, 480, k60},  {kYuy2, 16, 640, 480, k60},  {kYuy2, 16, 720, 576, k50},  {kYuy2, 16, 720, 576, k25},
    {kYuy2, 16, 720, 480, k30},  {kNv12, 12, 640, 480, k60},  {kNv12, 12, 720, 576, k25},  {kNv12, 12, 720, 480, k30},
    {kRgb32, 32, 640, 480, k60}, {kRgb32, 32, 720, 576, k25}, {kRgb32, 32, 720, 480, k30}, {kRgb24, 24, 640, 480, k60},
    {kRgb24, 24, 720, 576, k25}, {kRgb24, 24, 720, 480, k30}, {kRgb24, 24, 720, 480, k60}, {kRgb24, 24, 720, 576, k50},
    {kRgb32, 32, 720, 480, k60}, {kRgb32, 32, 720, 576, k50}, {kNv12, 12, 720, 480, k60},  {kNv12, 12, 720, 576, k50},
};

TEST(Family3Ranges, EveryRowInThePinsOrder) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    SCOPED_TRACE(testing::Message() << "range " << i + 1);
    const Row& e = kExpected[i];
    const KS_DATARANGE_VIDEO& r = VideoDataRanges.Ranges[i];
    const KS_BITMAPINFOHEADER& bmi = r.VideoInfoHeader.bmiHeader;
    // Multiplying before dividing keeps 12-bit NV12 exact: 720 * 480 * 12 / 8 is 518400, while 12
    // / 8 taken first would truncate to 1.
    const ULONG imageSize = static_cast<ULONG>(e.width * e.height * e.bitCount / 8);
    EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, *e.subtype));
    EXPECT_EQ(bmi.biBitCount, e.bitCount);
    EXPECT_EQ(bmi.biWidth, e.width);
    EXPECT_EQ(bmi.biHeight, e.height);  // positive: RGB rows bottom-up
    EXPECT_EQ(bmi.biSizeImage, imageSize);
    EXPECT_EQ(r.DataRange.SampleSize, imageSize);
    EXPECT_EQ(r.VideoInfoHeader.AvgTimePerFrame, e.interval);
    // Minimum and maximum both equal the average interval, so each range offers a single frame
    // rate; another rate at the same size is a row of its own.
    EXPECT_EQ(r.ConfigCaps.MinFrameInterval, e.interval);
    EXPECT_EQ(r.ConfigCaps.MaxFrameInterval, e.interval);
    // Addresses are compared, not contents: the list must point into the same table of ranges, in
    // the same order.
    EXPECT_EQ(VideoDataRangeList.Entries[i], &r.DataRange);
  }
}

// Every size offered is an input the family takes, and its YUY2 frame fits one capture buffer.
TEST(Family3Ranges, EverySizeOfferedIsATakenInputThatFitsACaptureBuffer) {
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    const KS_BITMAPINFOHEADER& bmi = VideoDataRanges.Ranges[i].VideoInfoHeader.bmiHeader;
    const ULONG w = static_cast<ULONG>(bmi.biWidth), h = static_cast<ULONG>(bmi.biHeight);
    EXPECT_EQ(family3::JudgeInput(0, w, h, 0), family3::InputVerdict::Accepted) << "range " << i + 1;
    // Two bytes a pixel are counted for every row, whatever its own subtype; the largest size, 720
    // x 576, needs 829440 bytes.
    EXPECT_LE(w * h * 2, family3::kCaptureBufferSize) << "range " << i + 1;
  }
}

TEST(Family3Defaults, TimerPacingWithTheRepeatAndMatchInput) {
  EXPECT_EQ(family3::kDefaultCaptureSettings, 7u);
  // No bit of the default may lie outside the valid mask.
  EXPECT_EQ(family3::kDefaultCaptureSettings & ~CAPTURE_SETTINGS_VALID_MASK, 0u);
}

// The handler writes the 4-byte value and reports 4 bytes, whatever the request and the buffer's size beyond them.
TEST(Family3Defaults, TheDefaultsItemAnswersSevenInFourBytes) {
  PIRP irp = IoAllocateIrp(1, FALSE);
  ASSERT_NE(irp, nullptr);
  // A starting value other than 4 shows that the handler itself sets the byte count.
  irp->IoStatus.Information = 0xDEAD;
  KSIDENTIFIER request{};
  unsigned char data[8];
  std::memset(data, 0xCC, sizeof data);
  // The checks from here on do not end the test when they fail, so the request is still freed at
  // the end.
  EXPECT_EQ(family3::GetCaptureSettingsDefaults(irp, &request, data), STATUS_SUCCESS);
  ULONG value = 0;
  // The byte array has no alignment guarantee for a ULONG, so the value is copied out rather than
  // read through a cast.
  std::memcpy(&value, data, sizeof value);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(irp->IoStatus.Information, sizeof(ULONG));
  // Bytes 4 to 7 must still hold the fill pattern, which shows that nothing was written past the
  // value.
  for (size_t i = sizeof(ULONG); i < sizeof data; ++i) EXPECT_EQ(data[i], 0xCC) << i;
  IoFreeIrp(irp);
}

}  // namespace
