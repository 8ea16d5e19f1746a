// Family 2's four-segment layout: the lengths the board is programmed with (in its units of 16 bytes) for the inputs
// the channel shows, and the records kept as they were for a frame the layout cannot hold.
#include <gtest/gtest.h>

#include "driver/families/f2/device/frame_segments.h"
#include "driver/families/f2/device/input_rule.h"

namespace {

using family2::FrameSegmentRecords;
using family2::FrameSegments;
using family2::kFrameSegmentCount;

constexpr ULONG kUnit = 16;  // REG_PART_LENGTH counts 16-byte units

// The records as every start leaves them: 1920 x 1080.
FrameSegmentRecords StartRecords() {
  FrameSegmentRecords records{};
  EXPECT_EQ(FrameSegments(records, 0, 1920, 1080), 1);
  return records;
}

void ExpectRecordsEqual(const FrameSegmentRecords& actual, const FrameSegmentRecords& expected) {
  for (ULONG k = 0; k < kFrameSegmentCount; ++k) {
    EXPECT_EQ(actual.Segment[k].Width, expected.Segment[k].Width) << "segment " << k;
    EXPECT_EQ(actual.Segment[k].Height, expected.Segment[k].Height) << "segment " << k;
    EXPECT_EQ(actual.Segment[k].Length, expected.Segment[k].Length) << "segment " << k;
  }
}

struct LayoutCase {
  const char* name;
  ULONG width;
  ULONG height;  // lines per field when interlaced
  ULONG interlaced;
  ULONG firstUnits;  // segments 0 to 2; 0 with lastUnits 0: the records stay as they were
  ULONG lastUnits;   // segment 3
};

// Inputs the channel shows, and what the layout makes of them.
constexpr LayoutCase kShown[] = {
    {"1920x1080, as at every start", 1920, 1080, 0, 64768, 65024},
    {"3840x2160", 3840, 2160, 0, 259200, 259328},
    {"4096x2160, the largest listed format", 4096, 2160, 0, 276480, 276608},
    {"2560x1440", 2560, 1440, 0, 115200, 115328},
    {"640x480", 640, 480, 0, 9600, 9728},
    {"1920x540 field", 1920, 540, 1, 32384, 32512},
    {"720x240 field", 720, 240, 1, 5376, 5504},
    {"4096x2540, the largest deliverable", 4096, 2540, 0, 325120, 325248},
};

TEST(FrameSegments, ShownInputsProgramTheirSegmentsFromTheStartLayout) {
  for (const LayoutCase& c : kShown) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(family2::AcceptsInput(0, c.width, c.height, c.interlaced));
    FrameSegmentRecords records = StartRecords();
    ASSERT_EQ(FrameSegments(records, 0, c.width, c.height), 1);
    for (ULONG k = 0; k < kFrameSegmentCount; ++k) {
      EXPECT_EQ(records.Segment[k].Width, c.width);
      EXPECT_EQ(records.Segment[k].Height, c.height);
      EXPECT_EQ(records.Segment[k].Length % kUnit, 0u);
      EXPECT_EQ(records.Segment[k].Length / kUnit, k + 1 < kFrameSegmentCount ? c.firstUnits : c.lastUnits)
          << "segment " << k;
    }
  }
}

// Past 2540 lines at 4096 wide, segment 0 would reach into block 0's audio area: the layout refuses the frame and the
// channel shows no signal, although the geometry rule alone would take it.
TEST(FrameSegments, FramesPastTheLargestDeliverableLeaveTheRecordsAsTheyWere) {
  const struct {
    const char* name;
    ULONG width;
    ULONG height;
  } refused[] = {{"4096x2541, the first refused", 4096, 2541},
                 {"4096x2560, the geometry rule's largest", 4096, 2560},
                 {"4095x2560", 4095, 2560},
                 {"65535x65535, the size register's largest", 65535, 65535}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(family2::AcceptsInput(0, c.width, c.height, 0));
    const FrameSegmentRecords before = StartRecords();
    FrameSegmentRecords records = before;
    EXPECT_EQ(FrameSegments(records, 0, c.width, c.height), -1);
    ExpectRecordsEqual(records, before);
  }
}

TEST(FrameSegments, OnlyChannelZeroIsLaidOut) {
  for (ULONG channel = 1; channel < 4; ++channel) {
    const FrameSegmentRecords before = StartRecords();
    FrameSegmentRecords records = before;
    EXPECT_EQ(FrameSegments(records, channel, 3840, 2160), -1) << "channel " << channel;
    ExpectRecordsEqual(records, before);
  }
}

// For every input the rule accepts, the layout carries the whole frame: the four segments in their blocks together
// hold the frame's YUY2 bytes, segment 0 stops short of block 0's audio area, the programmed lengths fit one capture
// buffer end to end, and the delivery's sentinel a line before each segment's end lies inside the block.
TEST(FrameSegments, EveryAcceptedInputFitsItsBlocksAndBuffer) {
  ULONG accepted = 0;
  for (ULONG transport = 0; transport < 3; ++transport) {
    for (ULONG width = 1; width <= 4096; width += width < 64 ? 1 : 61) {
      for (ULONG height = 1; height <= 2600; height += height < 32 ? 1 : 37) {
        if (!family2::AcceptsInput(transport, width, height, 0)) continue;
        ++accepted;
        ULONG lengths[kFrameSegmentCount];
        ASSERT_TRUE(family2::SegmentLengthsOf(width, height, lengths)) << width << "x" << height;
        const ULONGLONG frameBytes = 2ull * width * height;
        const ULONG lineBytes = transport == 1 ? 12 * width / 8 : 2 * width;
        ULONGLONG total = 0;
        for (ULONG k = 0; k < kFrameSegmentCount; ++k) {
          total += lengths[k];
          ASSERT_LE(lengths[k], family2::kDmaBlockSize) << width << "x" << height;
          ASSERT_GE(lengths[k], lineBytes + sizeof(ULONG)) << width << "x" << height << " transport " << transport;
        }
        ASSERT_LE(lengths[0], family2::kDmaBlockSize - family2::kAudioAreaSize) << width << "x" << height;
        ASSERT_GE(total, frameBytes) << width << "x" << height;
        ASSERT_LE(total, family2::kCaptureBufferSize) << width << "x" << height;
      }
    }
  }
  EXPECT_GT(accepted, 1000u);
}

}  // namespace
