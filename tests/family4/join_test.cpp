// Joining a family-4 ring entry's two parts: byte for byte at the lengths of the entry's own geometry, in each
// transport, an interlaced field's straddling line assembled from both buffers; and parts of any other lengths
// refused with nothing written, however close they come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/families/f4/video/two_part_join.h"
#include "driver/forms/device/frame_split.h"
#include "platform/kernel/debug_log.h"

namespace {

constexpr UCHAR kUnwritten = 0xEE;

// Part bytes that never repeat within a frame's line: any byte out of place shows.
std::vector<UCHAR> PartBytes(ULONG length, UCHAR seed) {
  std::vector<UCHAR> bytes(length);
  for (ULONG i = 0; i < length; ++i) bytes[i] = static_cast<UCHAR>(seed + i * 7 + i / 251);
  return bytes;
}

struct JoinCase {
  const char* name;
  ULONG transport;
  LONG width, height;  // the frame height
  bool interlaced;
  LONG pitch;           // 0: tight
  LONG firstDelta;      // the recorded lengths against the geometry's split
  LONG secondDelta;
  LONG result;
};

// The joined frame the case asks for: the parts end to end, as rows of 2 x width at the pitch (each field line twice
// when interlaced) for transport 0, packed and tight otherwise; kUnwritten where nothing is written.
std::vector<UCHAR> ExpectedJoin(const JoinCase& c, const std::vector<UCHAR>& whole, size_t destinationBytes) {
  std::vector<UCHAR> out(destinationBytes, kUnwritten);
  if (c.transport != 0) {
    std::copy(whole.begin(), whole.end(), out.begin());
    return out;
  }
  const size_t row = 2 * static_cast<size_t>(c.width);
  const size_t pitch = c.pitch > 0 ? c.pitch : row;
  for (LONG r = 0; r < c.height; ++r) {
    const size_t line = c.interlaced ? r / 2 : r;
    std::copy(whole.begin() + line * row, whole.begin() + (line + 1) * row, out.begin() + r * pitch);
  }
  return out;
}

TEST(Join, PartsAtTheEntrysOwnSplitAreJoinedAndAnyOtherLengthsRefusedWithNothingWritten) {
  const JoinCase cases[] = {
      {"1920x1080: the first part then the rest", 0, 1920, 1080, false, 0, 0, 0, 0},
      // 172,032 bytes: 119 field lines and 672 bytes of line 119, whose other 768 bytes start the second buffer.
      {"720x240 fields at a pitch: the straddling line", 0, 720, 480, true, 1504, 0, 0, 0},
      {"12-bit packed 1920x1080", 1, 1920, 1080, false, 0, 0, 0, 0},
      {"10-bit packed 1920x540 fields", 2, 1920, 1080, true, 0, 0, 0, 0},
      {"rest one line too long", 0, 720, 480, true, 0, 0, 1440, -1},
      {"rest one byte short", 0, 1920, 1080, false, 0, 0, -1, -1},
      {"first part of the split of another size", 0, 1920, 1080, false, 0, -2048, 2048, -1},
      {"packed, first part of another size", 1, 1920, 1080, false, 0, 2048, -2048, -1},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG lines = c.interlaced ? c.height / 2 : c.height;
    const forms::FrameSplit split = forms::SplitFrame(c.transport, 0, c.width, lines);
    const std::vector<UCHAR> first = PartBytes(split.FirstLength + c.firstDelta, 0x11);
    const std::vector<UCHAR> second = PartBytes(split.SecondLength + c.secondDelta, 0x57);
    const family4::EntryParts parts{first.data(), static_cast<ULONG>(first.size()), second.data(),
                                    static_cast<ULONG>(second.size())};
    const size_t rowBytes = 2 * static_cast<size_t>(c.width);
    const size_t pitch = c.pitch > 0 ? c.pitch : rowBytes;
    // Room for one more row than the frame has: a row written past the frame shows.
    std::vector<UCHAR> destination((c.height + 1) * pitch, kUnwritten);

    EXPECT_EQ(family4::MemCopyFrame(c.transport, destination.data(), c.width, c.height, c.interlaced, parts, c.pitch),
              c.result);
    if (c.result != 0) {
      EXPECT_EQ(destination, std::vector<UCHAR>(destination.size(), kUnwritten)) << "written though refused";
      continue;
    }
    std::vector<UCHAR> whole = first;
    whole.insert(whole.end(), second.begin(), second.end());
    EXPECT_TRUE(destination == ExpectedJoin(c, whole, destination.size()));
  }
}

// The 10-bit transport names a first part of another length for an interlaced frame: what it holds, what the
// geometry's split wants, and the field's size.
TEST(Join, AnInterlacedTenBitFrameWithAnotherFirstPartIsLogged) {
  const forms::FrameSplit split = forms::SplitFrame(2, 0, 1920, 540);
  const std::vector<UCHAR> first = PartBytes(split.FirstLength - 2048, 1);
  const std::vector<UCHAR> second = PartBytes(split.SecondLength + 2048, 2);
  const family4::EntryParts parts{first.data(), static_cast<ULONG>(first.size()), second.data(),
                                  static_cast<ULONG>(second.size())};
  std::vector<UCHAR> destination(split.FirstLength + split.SecondLength, kUnwritten);
  platform::ClearDebugLog();
  EXPECT_EQ(family4::MemCopyFrame(2, destination.data(), 1920, 1080, true, parts, 0), -1);
  EXPECT_EQ(platform::DebugLogLinesWith("[QJ] nCopySize[0] = " + std::to_string(first.size()) + " ?= " +
                                        std::to_string(split.FirstLength) + " W=1920 H=540 ")
                .size(),
            1u);
}

}  // namespace
