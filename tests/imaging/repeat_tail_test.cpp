// Tests of the repeat-tail variants of the YUY2 de-interlacer and the transport-1 decoder against references written
// here from their rules: which source line every output row shows, the last two rows repeating rows h-3 and h-4,
// nothing written past h rows, and nothing read past the frame's own bytes (sources and outputs end at a guard page).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/lib/imaging/transport_decode.h"
#include "platform/kernel/debug_log.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xEE;

// Rows h-1 and h-2 of `out` (rows of `rowBytes`) become copies of rows h-3 and h-4, where the frame has them.
void RepeatTail(Bytes& out, int height, size_t rowBytes) {
  auto copy = [&](int to, int from) { std::copy_n(&out[from * rowBytes], rowBytes, &out[to * rowBytes]); };
  if (height >= 3) copy(height - 1, height - 3);
  if (height >= 4) copy(height - 2, height - 4);
}

Bytes ReferenceDeInterlace(const Bytes& source, int width, int height, bool interlaced) {
  const size_t rowBytes = 2 * static_cast<size_t>(width);
  Bytes out(rowBytes * height, kUntouched);
  if (!interlaced) return source;
  for (int r = 0; r < height / 2 * 2; ++r) std::copy_n(&source[(r / 2) * rowBytes], rowBytes, &out[r * rowBytes]);
  RepeatTail(out, height, rowBytes);
  return out;
}

struct Geometry {
  const char* name;
  int width, height;
  bool interlaced;
};

TEST(SetDeInterlaceRepeatTail, MatchesItsReferenceAndStaysWithinTheFrame) {
  const Geometry cases[] = {
      {"1920 x 1080 progressive: a plain copy, the last row as captured", 1920, 1080, false},
      {"1920 x 540 fields", 1920, 1080, true},
      {"720 x 288 fields", 720, 576, true},
      {"720 x 240 fields", 720, 480, true},
      {"one progressive row", 6, 1, false},
      {"an odd progressive height", 10, 7, false},
      {"an odd field height: rows 0-5 doubled, row 6 repeating row 4", 10, 7, true},
      {"five rows", 10, 5, true},
      {"three rows: only the last repeats", 10, 3, true},
      {"two rows: one line doubled", 10, 2, true},
      {"one row: nothing to double", 10, 1, true},
  };
  for (const Geometry& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t rowBytes = 2 * static_cast<size_t>(c.width);
    const size_t lines = c.interlaced ? c.height / 2 : c.height;
    const Bytes bytes = RandomBytes(rowBytes * lines, c.width + c.height);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    GuardedBuffer out(rowBytes * c.height);
    out.Fill(kUntouched);
    platform::ClearDebugLog();
    imaging::SetDeInterlaceRepeatTail(source.data(), out.data(), c.width, c.height, c.interlaced);
    EXPECT_TRUE(out.Bytes() == ReferenceDeInterlace(bytes, c.width, c.height, c.interlaced));
    EXPECT_TRUE(platform::DebugLogLines().empty());
  }
}

TEST(SetDeInterlaceRepeatTail, WritesNothingForEmptySizes) {
  const Bytes source(64, 0x55);
  GuardedBuffer out(64);
  struct Case {
    const uint8_t* source;
    uint8_t* destination;
    int width, height;
  };
  const Case cases[] = {{nullptr, out.data(), 8, 4}, {source.data(), nullptr, 8, 4}, {source.data(), out.data(), 0, 4},
                        {source.data(), out.data(), 8, 0}, {source.data(), out.data(), -8, 4}};
  for (const Case& c : cases) {
    out.Fill(kUntouched);
    imaging::SetDeInterlaceRepeatTail(c.source, c.destination, c.width, c.height, true);
    imaging::SetDeInterlaceRepeatTail(c.source, c.destination, c.width, c.height, false);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched)) << c.width << " x " << c.height;
  }
}

// A transport-1 frame: packed lines of 16-pixel groups, Y0..Y3, C0..C3, Y4..Y11, C4..C7, Y12..Y15, where the chroma
// bytes of a line are U on even lines and V on odd ones.
struct PackedFrame {
  int width;
  int lines;
  Bytes bytes;

  size_t LineBytes() const { return static_cast<size_t>(width) * 3 / 2; }
  uint8_t Luma(int line, int pixel) const {
    const size_t g = pixel / 16, k = pixel % 16;
    const size_t offset = k < 4 ? k : k < 12 ? k + 4 : k + 8;
    return bytes[line * LineBytes() + g * 24 + offset];
  }
  uint8_t Chroma(int line, int macropixel) const {
    const size_t g = macropixel / 8, k = macropixel % 8;
    return bytes[line * LineBytes() + g * 24 + (k < 4 ? 4 + k : 16 + k - 4)];
  }
};

// The decoder's rule: line j takes its own chroma and that of the line after it (the last line its own twice); U is
// the even line's, V the odd line's; field lines fill two rows; then rows h-1 and h-2 repeat rows h-3 and h-4.
Bytes ReferenceDecode(const PackedFrame& f, int height, bool interlaced) {
  const size_t rowBytes = 2 * static_cast<size_t>(f.width);
  Bytes out(rowBytes * height, kUntouched);
  for (int j = 0; j < f.lines; ++j) {
    const int partner = j + 1 < f.lines ? j + 1 : j;
    const int uLine = j % 2 == 0 ? j : partner;
    const int vLine = j % 2 == 0 ? partner : j;
    Bytes row(rowBytes);
    for (int m = 0; m < f.width / 2; ++m) {
      row[4 * m] = f.Luma(j, 2 * m);
      row[4 * m + 1] = f.Chroma(uLine, m);
      row[4 * m + 2] = f.Luma(j, 2 * m + 1);
      row[4 * m + 3] = f.Chroma(vLine, m);
    }
    if (interlaced) {
      std::copy(row.begin(), row.end(), &out[2 * j * rowBytes]);
      std::copy(row.begin(), row.end(), &out[(2 * j + 1) * rowBytes]);
    } else {
      std::copy(row.begin(), row.end(), &out[j * rowBytes]);
    }
  }
  RepeatTail(out, height, rowBytes);
  return out;
}

class DecodeTransportMode1RepeatTailTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, DecodeTransportMode1RepeatTailTest,
                         testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

TEST_P(DecodeTransportMode1RepeatTailTest, MatchesItsReferenceAndReadsNothingPastTheFrame) {
  const Geometry cases[] = {
      {"1920 x 1080 progressive", 1920, 1080, false},
      {"1920 x 540 fields", 1920, 1080, true},
      {"1280 x 720 progressive", 1280, 720, false},
      {"720 x 288 fields", 720, 576, true},
      {"one line: it pairs with itself", 16, 1, false},
      {"two lines", 32, 2, false},
      {"three lines: the last row repeats row 0", 32, 3, false},
      {"five lines", 48, 5, false},
      {"three field lines, six rows", 16, 6, true},
      {"an odd field height", 32, 7, true},
  };
  for (const Geometry& c : cases) {
    SCOPED_TRACE(c.name);
    PackedFrame frame{c.width, c.interlaced ? c.height / 2 : c.height, {}};
    frame.bytes = RandomBytes(frame.LineBytes() * frame.lines, c.width * 3 + c.height);
    // The frame's own bytes end at a guard page: a read past its last line faults.
    GuardedBuffer source(frame.bytes.size());
    source.CopyFrom(frame.bytes);
    GuardedBuffer out(2 * static_cast<size_t>(c.width) * c.height);
    out.Fill(kUntouched);
    imaging::DecodeTransportMode1RepeatTail(source.data(), out.data(), c.width, c.height, c.interlaced);
    EXPECT_TRUE(out.Bytes() == ReferenceDecode(frame, c.height, c.interlaced));
  }
}

TEST_P(DecodeTransportMode1RepeatTailTest, RefusesWidthsOutsideWholeGroupsAndEmptySizes) {
  const Bytes source(24 * 8, 0x55);
  GuardedBuffer out(2 * 24 * 4);
  struct Case {
    const uint8_t* source;
    uint8_t* destination;
    int width, height;
  };
  const Case cases[] = {{source.data(), out.data(), 24, 4}, {source.data(), out.data(), 8, 4},
                        {nullptr, out.data(), 16, 4},      {source.data(), nullptr, 16, 4},
                        {source.data(), out.data(), 0, 4}, {source.data(), out.data(), 16, 0}};
  for (const Case& c : cases) {
    out.Fill(kUntouched);
    imaging::DecodeTransportMode1RepeatTail(c.source, c.destination, c.width, c.height, false);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched)) << c.width << " x " << c.height;
  }
}

}  // namespace
