// Tests of SetDeInterlace and the packed 4:2:0 transport decoders.
#include "driver/lib/imaging/transport_decode.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

// Takes the first `bytes` bytes of a row; when the pitch is larger, the padding stays out of the
// comparison.
Bytes RowOf(const uint8_t* frame, int row, int pitch, int bytes) {
  return Bytes(frame + row * pitch, frame + row * pitch + bytes);
}

// A YUY2 row from per-pixel luma and per-macropixel U and V.
Bytes Yuy2Row(const Bytes& luma, const Bytes& u, const Bytes& v) {
  Bytes row;
  // Each macropixel is Y0 U Y1 V: luma 00 01 with U A0 and V B0 gives 00 A0 01 B0. The count comes
  // from u, so luma needs twice as many entries and v just as many.
  for (size_t m = 0; m < u.size(); ++m) row.insert(row.end(), {luma[2 * m], u[m], luma[2 * m + 1], v[m]});
  return row;
}

// A packed line of 16-pixel groups: Y0..Y3, C0..C3, Y4..Y11, C4..C7, Y12..Y15.
Bytes PackedLine(const Bytes& luma, const Bytes& chroma) {
  Bytes line;
  // A group is 24 bytes for 16 pixels: 16 luma and 8 chroma, one chroma byte per macropixel, so a
  // line carries U or V but not both. Pixels beyond the last full group would be dropped.
  for (size_t g = 0; g < luma.size() / 16; ++g) {
    const uint8_t* y = &luma[16 * g];
    const uint8_t* c = &chroma[8 * g];
    line.insert(line.end(), y, y + 4);
    line.insert(line.end(), c, c + 4);
    line.insert(line.end(), y + 4, y + 12);
    line.insert(line.end(), c + 4, c + 8);
    line.insert(line.end(), y + 12, y + 16);
  }
  return line;
}

// Distinct bytes per line: luma 0x10 x line + pixel, chroma 0x80 + 0x10 x line + macropixel.
Bytes LineLuma(int line, int width) {
  Bytes y(width);
  for (int p = 0; p < width; ++p) y[p] = static_cast<uint8_t>(0x10 * line + p);
  return y;
}
Bytes LineChroma(int line, int width) {
  // With line numbers up to 7 and width 16, chroma stays within 0x80 to 0xF7 and luma within 0x00
  // to 0x7F, so one cannot pass for the other.
  Bytes c(width / 2);
  for (int m = 0; m < width / 2; ++m) c[m] = static_cast<uint8_t>(0x80 + 0x10 * line + m);
  return c;
}

// Runs each test on both row paths. The log is emptied first, so a check on it sees lines from
// that test alone, and TearDown puts the Fast path back for later tests.
class TransportDecodeTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override {
    imaging_test::UseRowPath(GetParam());
    platform::ClearDebugLog();
  }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

// SetDeInterlace copies whole rows and has no row functions of its own.
class SetDeInterlaceTest : public testing::Test {
 protected:
  void SetUp() override { platform::ClearDebugLog(); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, TransportDecodeTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

TEST_F(SetDeInterlaceTest, FieldLinesAreDoubledAndTheLastLineRepeatsTheOneBefore) {
  constexpr int kWidth = 1920, kFieldLines = 540, kRowBytes = 2 * kWidth;
  const Bytes field = RandomBytes(kRowBytes * kFieldLines, 1);
  GuardedBuffer frame(kRowBytes * 2 * kFieldLines);
  imaging::SetDeInterlace(field.data(), frame.data(), kWidth, 2 * kFieldLines, true, 0);
  for (int i = 0; i < kFieldLines - 1; ++i) {
    const Bytes line = RowOf(field.data(), i, kRowBytes, kRowBytes);
    ASSERT_EQ(RowOf(frame.data(), 2 * i, kRowBytes, kRowBytes), line) << "row " << 2 * i;
    ASSERT_EQ(RowOf(frame.data(), 2 * i + 1, kRowBytes, kRowBytes), line) << "row " << 2 * i + 1;
  }
  const Bytes lineBefore = RowOf(field.data(), kFieldLines - 2, kRowBytes, kRowBytes);
  EXPECT_EQ(RowOf(frame.data(), 1078, kRowBytes, kRowBytes), lineBefore);
  EXPECT_EQ(RowOf(frame.data(), 1079, kRowBytes, kRowBytes), lineBefore);
  EXPECT_TRUE(platform::DebugLogLines().empty());
}

TEST_F(SetDeInterlaceTest, A720x400FrameGetsABlackLastRowOnlyWhenTheRowFits) {
  constexpr int kWidth = 720, kHeight = 400, kRowBytes = 1440;
  const Bytes source = RandomBytes(kRowBytes * kHeight, 2);
  Bytes black;
  for (int x = 0; x < kWidth; ++x) black.insert(black.end(), {0x10, 0x80});

  GuardedBuffer full(kRowBytes * kHeight);
  imaging::SetDeInterlace(source.data(), full.data(), kWidth, kHeight, false, kRowBytes);
  // Row 398 still shows its source row, which proves that a single row is blanked.
  EXPECT_EQ(RowOf(full.data(), 398, kRowBytes, kRowBytes), RowOf(source.data(), 398, kRowBytes, kRowBytes));
  EXPECT_EQ(RowOf(full.data(), 399, kRowBytes, kRowBytes), black);
  EXPECT_TRUE(platform::DebugLogLines().empty());

  // A pitch of 1400 is not refused. Each row is cut to its first 1400 bytes while the source is
  // still read at 1440 bytes a row, and row 399 keeps its picture because the black fill is
  // skipped.
  constexpr int kShortPitch = 1400;
  GuardedBuffer shortRows(kShortPitch * kHeight);
  imaging::SetDeInterlace(source.data(), shortRows.data(), kWidth, kHeight, false, kShortPitch);
  for (int i : {0, 200, 399}) {
    EXPECT_EQ(RowOf(shortRows.data(), i, kShortPitch, kShortPitch), RowOf(source.data(), i, kRowBytes, kShortPitch));
  }
  // Both the text and the order count: the cut rows are reported first, the skipped fill second.
  EXPECT_EQ(platform::DebugLogLines(),
            (std::vector<std::string>{
                "vyxpellor: SetDeInterlace pitch shrink, nw=720 nh=400 srcPitch=1440 dstPitch=1400 interlace=0",
                "vyxpellor: SetDeInterlace skip 720x400 tail fill, dstPitch=1400 need=1440"}));
}

TEST_F(SetDeInterlaceTest, RefusalsWriteNothingAndAreLogged) {
  const Bytes source(64, 0x55);
  GuardedBuffer out(64);
  struct Case {
    const uint8_t* source;
    uint8_t* destination;
    int width, height;
    std::string line;
  };
  // In the last case 2 * 0x40000000 = 0x80000000 reads as -2147483648 in a signed 32-bit int. The
  // destination pitch is logged with the same value, since pitch 0 asks for tight rows.
  const Case cases[] = {
      {nullptr, out.data(), 8, 4, "vyxpellor: SetDeInterlace invalid pointer"},
      {source.data(), nullptr, 8, 4, "vyxpellor: SetDeInterlace invalid pointer"},
      {source.data(), out.data(), 0, 4, "vyxpellor: SetDeInterlace invalid size, nw=0, nh=4"},
      {source.data(), out.data(), 8, -2, "vyxpellor: SetDeInterlace invalid size, nw=8, nh=-2"},
      // 2 x width does not fit 32 bits.
      {source.data(), out.data(), 0x40000000, 1,
       "vyxpellor: SetDeInterlace invalid pitch, srcPitch=-2147483648, dstPitch=-2147483648"},
  };
  for (const Case& c : cases) {
    // SetUp clears the log once per test, but here each case has to add exactly one line, so it is
    // cleared again.
    platform::ClearDebugLog();
    out.Fill(0xEE);
    imaging::SetDeInterlace(c.source, c.destination, c.width, c.height, false, 0);
    EXPECT_EQ(out.Bytes(), Bytes(64, 0xEE)) << c.line;
    ASSERT_EQ(platform::DebugLogLines().size(), 1u) << c.line;
    // rfind from position 0 can match just at the start, which makes this a prefix test; whatever
    // is logged after the listed text is not compared.
    EXPECT_EQ(platform::DebugLogLines()[0].rfind(c.line, 0), 0u) << platform::DebugLogLines()[0];
  }
}

TEST_F(SetDeInterlaceTest, FieldsOfAnyHeightWriteNoMoreThanTheFrameRows) {
  for (int height : {1, 2, 3, 5, 7, 288}) {
    constexpr int kWidth = 6, kRowBytes = 12;
    const Bytes field = RandomBytes(kRowBytes * (height / 2), height);
    GuardedBuffer frame(kRowBytes * height);
    frame.Fill(0xEE);
    imaging::SetDeInterlace(field.data(), frame.data(), kWidth, height, true, 0);
    // Rows above the last two are plain doubled field lines.
    const int doubledRows = height >= 3 ? height - 2 : height / 2 * 2;
    for (int i = 0; i < doubledRows; ++i) {
      EXPECT_EQ(RowOf(frame.data(), i, kRowBytes, kRowBytes), RowOf(field.data(), i / 2, kRowBytes, kRowBytes));
    }
  }
}

// In this layout 8 pixels take 12 bytes: four luma, four chroma, four luma. The first line's
// chroma (A0 to A3) is U and the second line's (B0 to B3) is V; both output rows use both, so they
// differ in luma alone.
TEST_P(TransportDecodeTest, ReferenceLayoutWorkedExample) {
  const Bytes source = {0x00, 0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0x04, 0x05, 0x06, 0x07,
                        0x10, 0x11, 0x12, 0x13, 0xB0, 0xB1, 0xB2, 0xB3, 0x14, 0x15, 0x16, 0x17};
  GuardedBuffer frame(2 * 16);
  imaging::DecodeTransportMode1(true, source.data(), frame.data(), 8, 2, false, 0);
  EXPECT_EQ(RowOf(frame.data(), 0, 16, 16),
            (Bytes{0x00, 0xA0, 0x01, 0xB0, 0x02, 0xA1, 0x03, 0xB1, 0x04, 0xA2, 0x05, 0xB2, 0x06, 0xA3, 0x07, 0xB3}));
  EXPECT_EQ(RowOf(frame.data(), 1, 16, 16),
            (Bytes{0x10, 0xA0, 0x11, 0xB0, 0x12, 0xA1, 0x13, 0xB1, 0x14, 0xA2, 0x15, 0xB2, 0x16, 0xA3, 0x17, 0xB3}));
}

TEST_P(TransportDecodeTest, ReferenceLayoutPairsLinesAndAnUnpairedLastLineIsItsOwnVLine) {
  // Three lines of width 24: lines 0 and 1 share U of line 0 and V of line 1; line 2 has only itself.
  constexpr int kWidth = 24;
  Bytes source;
  for (int line = 0; line < 3; ++line) {
    const Bytes luma = LineLuma(line, kWidth), chroma = LineChroma(line, kWidth);
    // Width 24 makes three 8-pixel groups, 36 bytes a line. It is not a multiple of 16, which is
    // why the group layout refuses the same width.
    for (int g = 0; g < kWidth / 8; ++g) {
      source.insert(source.end(), &luma[8 * g], &luma[8 * g] + 4);
      source.insert(source.end(), &chroma[4 * g], &chroma[4 * g] + 4);
      source.insert(source.end(), &luma[8 * g + 4], &luma[8 * g + 4] + 4);
    }
  }
  GuardedBuffer frame(3 * 2 * kWidth);
  imaging::DecodeTransportMode1(true, source.data(), frame.data(), kWidth, 3, false, 0);
  const int uOf[] = {0, 0, 2}, vOf[] = {1, 1, 2};
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(RowOf(frame.data(), line, 2 * kWidth, 2 * kWidth),
              Yuy2Row(LineLuma(line, kWidth), LineChroma(uOf[line], kWidth), LineChroma(vOf[line], kWidth)))
        << "line " << line;
  }
}

TEST_P(TransportDecodeTest, GroupLayoutTakesTheOtherComponentFromTheNextLineAndRepeatsTheLastRows) {
  constexpr int kWidth = 16, kLines = 4;
  Bytes source;
  for (int line = 0; line < kLines; ++line) {
    const Bytes packed = PackedLine(LineLuma(line, kWidth), LineChroma(line, kWidth));
    source.insert(source.end(), packed.begin(), packed.end());
  }
  GuardedBuffer frame(kLines * 2 * kWidth);
  imaging::DecodeTransportMode1(false, source.data(), frame.data(), kWidth, kLines, false, 0);
  // Decoded: line 0 U0 V1, line 1 U2 V1, line 2 U2 V3, line 3 U2 V3; then row 3 := row 2, row 2 := row 1.
  const Bytes row0 = Yuy2Row(LineLuma(0, kWidth), LineChroma(0, kWidth), LineChroma(1, kWidth));
  const Bytes row1 = Yuy2Row(LineLuma(1, kWidth), LineChroma(2, kWidth), LineChroma(1, kWidth));
  const Bytes row2 = Yuy2Row(LineLuma(2, kWidth), LineChroma(2, kWidth), LineChroma(3, kWidth));
  EXPECT_EQ(RowOf(frame.data(), 0, 32, 32), row0);
  EXPECT_EQ(RowOf(frame.data(), 1, 32, 32), row1);
  EXPECT_EQ(RowOf(frame.data(), 2, 32, 32), row1);
  EXPECT_EQ(RowOf(frame.data(), 3, 32, 32), row2);
}

TEST_P(TransportDecodeTest, Transport2WorkedExample) {
  constexpr int kWidth = 16;
  Bytes source;
  const Bytes line0 = PackedLine(LineLuma(0, kWidth), LineChroma(0, kWidth));
  const Bytes line2 = PackedLine(LineLuma(2, kWidth), LineChroma(2, kWidth));
  const Bytes line1 = LineLuma(1, kWidth), line3 = LineLuma(3, kWidth);
  for (const Bytes* part : {&line0, &line1, &line2, &line3}) source.insert(source.end(), part->begin(), part->end());
  ASSERT_EQ(source.size(), 5u * kWidth);
  GuardedBuffer frame(4 * 32);
  imaging::DecodeTransportMode2(source.data(), frame.data(), kWidth, 4, false, 0);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(RowOf(frame.data(), row, 32, 32),
              Yuy2Row(LineLuma(row, kWidth), LineChroma(0, kWidth), LineChroma(2, kWidth)))
        << "row " << row;
  }
}

// Builds a transport-2 frame of `lines` lines of width 16, lines numbered as in LineLuma and LineChroma.
Bytes Transport2Frame(int lines) {
  constexpr int kWidth = 16;
  Bytes source;
  for (int line = 0; line < lines; ++line) {
    const Bytes part =
        line % 2 == 0 ? PackedLine(LineLuma(line, kWidth), LineChroma(line, kWidth)) : LineLuma(line, kWidth);
    source.insert(source.end(), part.begin(), part.end());
  }
  return source;
}

TEST_P(TransportDecodeTest, Transport2ShortLastCycleBorrowsTheVLineOfTheCycleBefore) {
  // Six lines: the second cycle has lines 4 and 5 but no V line; the source ends exactly at a guard page.
  const Bytes bytes = Transport2Frame(6);
  GuardedBuffer source(bytes.size());
  source.CopyFrom(bytes);
  GuardedBuffer frame(6 * 32);
  imaging::DecodeTransportMode2(source.data(), frame.data(), 16, 6, false, 0);
  for (int row : {4, 5}) {
    EXPECT_EQ(RowOf(frame.data(), row, 32, 32), Yuy2Row(LineLuma(row, 16), LineChroma(4, 16), LineChroma(2, 16)));
  }
}

// Frames of one and two lines have no line below the last or above the first: the decoders must stay inside the
// source and the destination, which here end (and then start) at inaccessible pages.
TEST_P(TransportDecodeTest, PackedFramesOfOneOrTwoLinesStayInsideTheirBuffers) {
  constexpr int kWidth = 16, kRowBytes = 32;
  struct Case {
    const char* name;
    int height;
    bool interlaced;
    int sourceLines;
  };
  const Case cases[] = {
      {"1 line", 1, false, 1}, {"2 lines", 2, false, 2}, {"1-line field", 2, true, 1}, {"3-line field", 6, true, 3}};
  for (const Case& c : cases) {
    // End alignment catches an access past the last byte, Start alignment one before the first.
    // Just row 0 is compared by value; the other rows are covered by the guard pages.
    for (auto align : {GuardedBuffer::Align::End, GuardedBuffer::Align::Start}) {
      SCOPED_TRACE(c.name);
      // Transport 1: every line packed.
      Bytes packed;
      for (int line = 0; line < c.sourceLines; ++line) {
        const Bytes part = PackedLine(LineLuma(line, kWidth), LineChroma(line, kWidth));
        packed.insert(packed.end(), part.begin(), part.end());
      }
      GuardedBuffer source1(packed.size(), align);
      source1.CopyFrom(packed);
      GuardedBuffer frame1(c.height * kRowBytes, align);
      imaging::DecodeTransportMode1(false, source1.data(), frame1.data(), kWidth, c.height, c.interlaced, 0);
      // Line 0 pairs with line 1, or with itself when alone.
      const int partner = c.sourceLines > 1 ? 1 : 0;
      EXPECT_EQ(RowOf(frame1.data(), 0, kRowBytes, kRowBytes),
                Yuy2Row(LineLuma(0, kWidth), LineChroma(0, kWidth), LineChroma(partner, kWidth)));

      const Bytes bytes2 = Transport2Frame(c.sourceLines);
      GuardedBuffer source2(bytes2.size(), align);
      source2.CopyFrom(bytes2);
      GuardedBuffer frame2(c.height * kRowBytes, align);
      imaging::DecodeTransportMode2(source2.data(), frame2.data(), kWidth, c.height, c.interlaced, 0);
      const int vLine = c.sourceLines > 2 ? 2 : 0;
      EXPECT_EQ(RowOf(frame2.data(), 0, kRowBytes, kRowBytes),
                Yuy2Row(LineLuma(0, kWidth), LineChroma(0, kWidth), LineChroma(vLine, kWidth)));
    }
  }
}

// Width 12 does not divide into 8-pixel groups, nor 24 into 16-pixel ones, and 1366 is 85 * 16 +
// 6. The short pitches lie one, two or four bytes below 2 * width, with a width that is otherwise
// accepted.
TEST_P(TransportDecodeTest, PackedDecodersRefuseWidthsTheirGroupsCannotCarryAndShortPitches) {
  struct Case {
    const char* name;
    int mode;  // 0 reference layout, 1 group layout, 2 transport 2
    int width;
    int pitch;
  };
  const Case cases[] = {
      {"reference layout, width 12", 0, 12, 0},  {"group layout, width 24", 1, 24, 0},
      {"transport 2, width 1366", 2, 1366, 0},   {"reference layout, pitch 2w - 2", 0, 16, 30},
      {"group layout, pitch 2w - 1", 1, 32, 63}, {"transport 2, pitch 2w - 4", 2, 32, 60},
  };
  for (const Case& c : cases) {
    const Bytes source = RandomBytes(4 * 4 * 2 * 1366, 7);
    // Four tight rows of the widest case fit here, so a call that is not refused changes the fill
    // bytes.
    GuardedBuffer frame(4 * 2 * 1366);
    frame.Fill(0xEE);
    if (c.mode == 2) {
      imaging::DecodeTransportMode2(source.data(), frame.data(), c.width, 4, false, c.pitch);
    } else {
      imaging::DecodeTransportMode1(c.mode == 0, source.data(), frame.data(), c.width, 4, false, c.pitch);
    }
    EXPECT_EQ(frame.Bytes(), Bytes(frame.size(), 0xEE)) << c.name;
  }
  EXPECT_TRUE(platform::DebugLogLines().empty()) << "the packed decoders refuse silently";
}

TEST_P(TransportDecodeTest, InterlacedTransport2DoublesFieldLinesAndRepeatsTheLastLine) {
  // A field of 8 lines gives 16 rows; rows 14 and 15 become rows 12 and 13 (both field line 6).
  constexpr int kWidth = 16, kRowBytes = 32, kPitch = 40;
  const Bytes source = Transport2Frame(8);
  GuardedBuffer frame(16 * kPitch);
  frame.Fill(0xEE);
  imaging::DecodeTransportMode2(source.data(), frame.data(), kWidth, 16, true, kPitch);
  for (int row = 0; row < 14; ++row) {
    const int line = row / 2;
    const int cycle = line / 4 * 4;
    EXPECT_EQ(RowOf(frame.data(), row, kPitch, kRowBytes),
              Yuy2Row(LineLuma(line, kWidth), LineChroma(cycle, kWidth), LineChroma(cycle + 2, kWidth)))
        << "row " << row;
    // Pitch 40 leaves 8 bytes after the 32-byte row; the last of them is sampled.
    EXPECT_EQ(frame.data()[row * kPitch + kPitch - 1], 0xEE) << "padding of row " << row;
  }
  EXPECT_EQ(RowOf(frame.data(), 14, kPitch, kRowBytes), RowOf(frame.data(), 12, kPitch, kRowBytes));
  EXPECT_EQ(RowOf(frame.data(), 15, kPitch, kRowBytes), RowOf(frame.data(), 12, kPitch, kRowBytes));
}

}  // namespace
