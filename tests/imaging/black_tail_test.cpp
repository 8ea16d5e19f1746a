// Tests of DecodeTransportMode1BlackTail against a per-pixel model written here from its rule, on both row paths, with
// sources and outputs of exactly the frame's bytes fenced by guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/lib/imaging/transport_decode.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xEE;

// A transport-1 frame in the 12-byte group layout: per 8 pixels Y0..Y3, C0..C3, Y4..Y7, chroma byte m of a group
// belonging to pixels 2m and 2m + 1 of it.
struct PackedFrame {
  int width;
  int lines;
  Bytes bytes;

  size_t LineBytes() const { return static_cast<size_t>(width) * 3 / 2; }
  uint8_t Luma(int line, int pixel) const {
    const int k = pixel % 8;
    return bytes[line * LineBytes() + pixel / 8 * 12 + (k < 4 ? k : k + 4)];
  }
  uint8_t Chroma(int line, int macropixel) const {
    return bytes[line * LineBytes() + macropixel / 4 * 12 + 4 + macropixel % 4];
  }
};

// Row i shows line i with the chroma of lines i and i + 1, U from the even one of the two and V from the odd one;
// the last two rows (every row of a frame of one or two lines) are black, Y 16 and chroma 128.
Bytes ModelDecode(const PackedFrame& f) {
  Bytes out;
  for (int i = 0; i < f.lines; ++i) {
    const int uLine = i % 2 == 0 ? i : i + 1;
    const int vLine = i % 2 == 0 ? i + 1 : i;
    for (int m = 0; m < f.width / 2; ++m) {
      if (i >= f.lines - 2) {
        out.insert(out.end(), {0x10, 0x80, 0x10, 0x80});
      } else {
        out.insert(out.end(), {f.Luma(i, 2 * m), f.Chroma(uLine, m), f.Luma(i, 2 * m + 1), f.Chroma(vLine, m)});
      }
    }
  }
  return out;
}

// Where two frames of `rowBytes` rows first differ, for a failure message short enough to read.
std::string FirstDifference(const Bytes& actual, const Bytes& expected, size_t rowBytes) {
  if (actual.size() != expected.size()) return "sizes differ";
  const size_t at = std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
  if (at == actual.size()) return "none";
  return "row " + std::to_string(at / rowBytes) + " byte " + std::to_string(at % rowBytes) + ": " +
         std::to_string(actual[at]) + " instead of " + std::to_string(expected[at]);
}

class DecodeTransportMode1BlackTailTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, DecodeTransportMode1BlackTailTest,
                         testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// Pins the pairing by hand, apart from the model: an even line is U of its own and V of the next, an odd line the
// other way round.
TEST_P(DecodeTransportMode1BlackTailTest, WorkedExampleOfFourLines) {
  // Line n: luma 0x10 n + p, chroma 0xA0 + 0x10 n + m.
  Bytes source;
  for (int n = 0; n < 4; ++n) {
    for (int k = 0; k < 4; ++k) source.push_back(static_cast<uint8_t>(0x10 * n + k));
    for (int k = 0; k < 4; ++k) source.push_back(static_cast<uint8_t>(0xA0 + 0x10 * n + k));
    for (int k = 4; k < 8; ++k) source.push_back(static_cast<uint8_t>(0x10 * n + k));
  }
  GuardedBuffer out(4 * 16);
  out.Fill(kUntouched);
  imaging::DecodeTransportMode1BlackTail(source.data(), out.data(), 8, 4);
  Bytes expected = {0x00, 0xA0, 0x01, 0xB0, 0x02, 0xA1, 0x03, 0xB1, 0x04, 0xA2, 0x05, 0xB2, 0x06, 0xA3, 0x07, 0xB3,
                    0x10, 0xC0, 0x11, 0xB0, 0x12, 0xC1, 0x13, 0xB1, 0x14, 0xC2, 0x15, 0xB2, 0x16, 0xC3, 0x17, 0xB3};
  for (int b = 0; b < 2 * 16; b += 2) expected.insert(expected.end(), {0x10, 0x80});
  EXPECT_EQ(out.Bytes(), expected);
}

// The source holds exactly h lines and the output exactly h rows, each against a guard page on the one side and
// then the other: a read of line h or a write past row h - 1 faults, and a row left unwritten keeps the marker.
TEST_P(DecodeTransportMode1BlackTailTest, MatchesItsModelAndStaysInsideTheFrame) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {
      {"one line: black", 8, 1},
      {"two lines: black", 8, 2},
      {"three lines: row 0 pairs with line 1", 8, 3},
      {"16 x 5", 16, 5},
      {"a width that ends in a half SSE2 step", 24, 6},
      {"an odd line count", 40, 7},
      {"720 x 487", 720, 487},
      {"1280 x 720", 1280, 720},
      {"1920 x 1080", 1920, 1080},
  };
  for (const Case& c : cases) {
    for (auto align : {GuardedBuffer::Align::End, GuardedBuffer::Align::Start}) {
      SCOPED_TRACE(std::string(c.name) + (align == GuardedBuffer::Align::End ? ", at the end" : ", at the start"));
      PackedFrame frame{c.width, c.height, {}};
      frame.bytes = RandomBytes(frame.LineBytes() * c.height, c.width * 7 + c.height);
      GuardedBuffer source(frame.bytes.size(), align);
      source.CopyFrom(frame.bytes);
      const size_t rowBytes = 2 * static_cast<size_t>(c.width);
      GuardedBuffer out(rowBytes * c.height, align);
      out.Fill(kUntouched);
      imaging::DecodeTransportMode1BlackTail(source.data(), out.data(), c.width, c.height);
      const Bytes expected = ModelDecode(frame);
      EXPECT_TRUE(out.Bytes() == expected) << "first difference: " << FirstDifference(out.Bytes(), expected, rowBytes);
    }
  }
}

TEST(DecodeTransportMode1BlackTail, RefusalsWriteNothing) {
  const Bytes source(3 * 24 / 2 * 4, 0x55);
  GuardedBuffer out(2 * 24 * 4);
  struct Case {
    const char* name;
    const uint8_t* source;
    uint8_t* destination;
    int width, height;
  };
  const Case cases[] = {
      {"width 12: not whole groups", source.data(), out.data(), 12, 4},
      {"width 4: less than a group", source.data(), out.data(), 4, 4},
      {"width 20", source.data(), out.data(), 20, 4},
      {"width 0", source.data(), out.data(), 0, 4},
      {"negative width", source.data(), out.data(), -8, 4},
      {"height 0", source.data(), out.data(), 16, 0},
      {"negative height", source.data(), out.data(), 16, -2},
      {"no source", nullptr, out.data(), 16, 4},
      {"no destination", source.data(), nullptr, 16, 4},
      {"2 x width beyond 32 bits", source.data(), out.data(), 0x40000000, 1},
  };
  for (const Case& c : cases) {
    out.Fill(kUntouched);
    imaging::DecodeTransportMode1BlackTail(c.source, c.destination, c.width, c.height);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched)) << c.name;
  }
}

}  // namespace
