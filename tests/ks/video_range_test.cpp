// Tests of the video range builder's frame intervals: a row offers its nominal interval unless it names a longest
// one, and naming it changes no other byte of the record.
#include "driver/lib/ks/video_range.h"

#include <gtest/gtest.h>
#include <string.h>

#include <cstddef>

namespace {

constexpr size_t kMaxIntervalOffset =
    offsetof(KS_DATARANGE_VIDEO, ConfigCaps) + offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MaxFrameInterval);

TEST(VideoRangeRows, ARowWithoutALongestIntervalOffersOnlyItsNominalOne) {
  const VideoRangeRow rows[] = {{VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps60},
                                {VideoFormat::Nv12, 720, 576, FrameRate::Fps25},
                                {VideoFormat::Rgb24, 1280, 720, FrameRate::Fps5994}};
  for (const VideoRangeRow& row : rows) {
    const KS_DATARANGE_VIDEO range = MakeVideoRange(row);
    EXPECT_EQ(range.ConfigCaps.MinFrameInterval, FrameIntervalOf(row.rate));
    EXPECT_EQ(range.ConfigCaps.MaxFrameInterval, FrameIntervalOf(row.rate));
    EXPECT_EQ(range.VideoInfoHeader.AvgTimePerFrame, FrameIntervalOf(row.rate));
  }
}

TEST(VideoRangeRows, ALongestIntervalChangesOnlyTheCapsMaximum) {
  constexpr LONGLONG kSixtyFourSeconds = 640000000;
  constexpr VideoRangeRow kRows[] = {{VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps5994},
                                     {VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps5994, kSixtyFourSeconds}};
  // Built at compile time, as the families' tables are.
  constexpr VideoRangeTable<2> kTable = BuildVideoRanges(kRows);
  const KS_DATARANGE_VIDEO& nominal = kTable.Ranges[0];
  const KS_DATARANGE_VIDEO& longest = kTable.Ranges[1];
  EXPECT_EQ(longest.ConfigCaps.MaxFrameInterval, kSixtyFourSeconds);
  EXPECT_EQ(longest.ConfigCaps.MinFrameInterval, 166833);
  EXPECT_EQ(longest.VideoInfoHeader.AvgTimePerFrame, 166833);

  unsigned char a[sizeof(KS_DATARANGE_VIDEO)], b[sizeof(KS_DATARANGE_VIDEO)];
  memcpy(a, &nominal, sizeof a);
  memcpy(b, &longest, sizeof b);
  for (size_t i = 0; i < sizeof a; ++i) {
    const bool inMaximum = i >= kMaxIntervalOffset && i < kMaxIntervalOffset + sizeof(LONGLONG);
    if (!inMaximum) {
      ASSERT_EQ(a[i], b[i]) << "byte " << i;
    }
  }
}

}  // namespace
