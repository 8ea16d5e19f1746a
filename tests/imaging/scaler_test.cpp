// Tests of the scaler dispatch, the nearest-neighbour scaler, the transpose and the fixed-geometry scalers.
#include "driver/lib/imaging/scaler.h"

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using Bytes = std::vector<uint8_t>;

// Callers take a fresh state for each case, so nothing an earlier geometry left in it can reach
// the next one.
std::unique_ptr<imaging::AreaScaleState> NewAreaState() {
  return std::make_unique<imaging::AreaScaleState>();  // value-initialised: all zero
}

// A frame whose macropixel (row, m) holds row in its first two bytes and m in its last two, so that the bytes of an
// output macropixel name the source macropixel it came from.
Bytes IndexFrame(int width, int height) {
  // Rows are packed at two bytes per pixel. With an odd width the inner loop stops at width / 2,
  // so the last two bytes of a row stay zero: a 5-pixel row has 10 bytes, of which macropixels 0
  // and 1 fill 8.
  Bytes frame(2 * static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int m = 0; m < width / 2; ++m) {
      uint8_t* p = &frame[row * 2 * width + 4 * m];
      // Both indices are split low byte first because the frames used here have more than 256 rows
      // or macropixels; SourceOf puts them together again in the same order.
      p[0] = static_cast<uint8_t>(row);
      p[1] = static_cast<uint8_t>(row >> 8);
      p[2] = static_cast<uint8_t>(m);
      p[3] = static_cast<uint8_t>(m >> 8);
    }
  }
  return frame;
}

struct Source {
  int row, macropixel;
};
// The shift binds tighter than the or, so row 300, stored as 0x2C 0x01, reads back as 44 | 256 =
// 300.
Source SourceOf(const uint8_t* p) { return {p[0] | p[1] << 8, p[2] | p[3] << 8}; }

// The route is recognised by its output: the same random frame goes once through the dispatch and
// once straight through the routine expected to serve that geometry, and the two buffers must
// agree byte for byte.
TEST(VideoScalerYUY2, SendsEachGeometryToItsRoutine) {
  using Run = std::function<void(const uint8_t*, uint8_t*, int pitch)>;
  struct Case {
    const char* name;
    // A pitch of 0 means tight rows. The dispatch receives the value as it stands here, while the
    // expected routine receives the pitch worked out in the loop.
    int inWidth, inHeight, outWidth, outHeight, pitch;
    Run expected;
  };
  // The sizes are captured by value, as the returned function runs long after these parameters
  // have gone. The reference call passes a null state although the dispatched call has a real one,
  // so both ways of calling must give the same bytes.
  auto area = [](int W, int H, int w, int h) {
    return [=](const uint8_t* s, uint8_t* d, int p) { imaging::VideoDownscalerYUY2(nullptr, s, d, W, H, w, h, p); };
  };
  auto nearest = [](int W, int H, int w, int h) {
    return [=](const uint8_t* s, uint8_t* d, int p) { imaging::VideoScaleNearest(s, d, W, H, w, h, p); };
  };
  // The pitch is dropped because these routines take only a source and a destination. A case may
  // therefore use this helper only where the output rows are tight: pitch 0, or 3840 for 1920
  // pixels.
  auto fixed = [](void (*routine)(const uint8_t*, uint8_t*)) {
    return [=](const uint8_t* s, uint8_t* d, int) { routine(s, d); };
  };
  // Several rows differ only in pitch, which pins its part in the choice: 720p to 1080p takes the
  // fixed routine at 3840 bytes, the tight row, and the nearest-neighbour scaler at 4096.
  const Case cases[] = {
      {"1080p to 720p tight: area, not the fixed routine", 1920, 1080, 1280, 720, 0, area(1920, 1080, 1280, 720)},
      {"1080p to 720p at pitch 2816: area at that pitch", 1920, 1080, 1280, 720, 2816, area(1920, 1080, 1280, 720)},
      {"576 to 480 lines: area", 720, 576, 720, 480, 0, area(720, 576, 720, 480)},
      {"720p to 1080p at pitch 3840", 1280, 720, 1920, 1080, 3840, fixed(imaging::Scale720pTo1080p)},
      {"720p to 1080p at pitch 4096: nearest", 1280, 720, 1920, 1080, 4096, nearest(1280, 720, 1920, 1080)},
      {"960 x 540 to 1080p: doubled", 960, 540, 1920, 1080, 0,
       [](const uint8_t* s, uint8_t* d, int) { imaging::Upscale2x(s, d, 960, 540); }},
      {"640 x 480 to 1080p: nearest", 640, 480, 1920, 1080, 0, nearest(640, 480, 1920, 1080)},
      {"480 to 576 lines: letterbox", 720, 480, 720, 576, 0, fixed(imaging::LetterboxYUY2)},
      {"2160p to 1080p", 3840, 2160, 1920, 1080, 0, fixed(imaging::Scale2160pTo1080p)},
      {"2160p to 1440p", 3840, 2160, 2560, 1440, 0, fixed(imaging::Scale2160pTo1440p)},
      {"4096 to 720p", 4096, 2160, 1280, 720, 0, fixed(imaging::Scale4096To720p)},
      {"1440p to 1080p", 2560, 1440, 1920, 1080, 0, fixed(imaging::Scale1440pTo1080p)},
      {"2160p to 1080p with padding: nearest", 3840, 2160, 1920, 1080, 3848, nearest(3840, 2160, 1920, 1080)},
      {"1080p to 2160p: doubled", 1920, 1080, 3840, 2160, 0,
       [](const uint8_t* s, uint8_t* d, int) { imaging::Upscale2x(s, d, 1920, 1080); }},
      {"720p to 2560 x 1600: nearest", 1280, 720, 2560, 1600, 0, nearest(1280, 720, 2560, 1600)},
  };
  for (const Case& c : cases) {
    const Bytes source = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inWidth);
    const int pitch = c.pitch > 0 ? c.pitch : 2 * c.outWidth;
    const size_t bytes = static_cast<size_t>(pitch) * c.outHeight;
    GuardedBuffer routed(bytes), expected(bytes);
    // Both buffers start with the same filler, so padding that neither call touches compares
    // equal, and a write into the padding by just one of them fails the comparison.
    routed.Fill(0xEE);
    expected.Fill(0xEE);
    auto state = NewAreaState();
    // The unresolved c.pitch is passed on purpose: with 0 the dispatch has to work out the tight
    // row itself to match the reference.
    imaging::VideoScalerYUY2(state.get(), source.data(), routed.data(), c.inWidth, c.inHeight, c.outWidth, c.outHeight,
                             c.pitch);
    c.expected(source.data(), expected.data(), pitch);
    EXPECT_TRUE(routed.Bytes() == expected.Bytes()) << c.name;
  }
}

TEST(VideoScalerYUY2, LimitsOf4096TakeLargerReductionsToTheAreaAverageAndLeaveTheRestToTheTable) {
  struct Case {
    const char* name;
    int inWidth, inHeight, outWidth, outHeight;
    bool area;  // else the nearest-neighbour scaler
  };
  // The size limit counts bytes at two per pixel: 4096 x 2600 is 21,299,200 bytes, above the
  // 20,971,520 of 20 MiB, whereas 4096 x 2160 is 17,694,720 and still goes to the area average.
  // The last two inputs are small, so only their width, 4098 or the odd 4095, can turn them away
  // from it.
  const Case cases[] = {
      {"4096 x 2160 to 1080p: area, not the fixed routine", 4096, 2160, 1920, 1080, true},
      {"2160p to 720p", 3840, 2160, 1280, 720, true},
      {"2560 x 1600 to 2048 x 1600: wider than 1920", 2560, 1600, 2048, 1600, true},
      {"an input above 20 MiB", 4096, 2600, 2048, 1300, false},
      {"an input wider than 4096", 4098, 4, 2048, 2, false},
      {"an odd input width", 4095, 8, 2048, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inHeight);
    const size_t bytes = 2 * static_cast<size_t>(c.outWidth) * c.outHeight;
    Bytes routed(bytes, 0xEE), expected(bytes, 0xEE);
    // This overload takes its limits explicitly and is given a state instantiated for 4096, unlike
    // the plain AreaScaleState of the test above.
    auto state = std::make_unique<imaging::AreaScaleStateOf<4096>>();
    imaging::VideoScalerYUY2(imaging::kScalerLimits4096, state.get(), source.data(), routed.data(), c.inWidth,
                             c.inHeight, c.outWidth, c.outHeight, 0);
    if (c.area)
      imaging::VideoDownscalerYUY2(nullptr, source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth,
                                   c.outHeight, 0);
    else
      imaging::VideoScaleNearest(source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth, c.outHeight, 0);
    EXPECT_TRUE(routed == expected);
  }
}

TEST(VideoScalerYUY2, WithoutTheStandardDefinitionPairsTheirSizesGoOnToTheRoutinesAfter) {
  // The limits of a board whose reductions within 4096 all go to the area average and whose 480/576-line pairs are
  // not special; and the same without any area reduction, so that the 576 -> 480 lines pair reaches the table.
  constexpr imaging::ScalerLimits kNoSdPairs{4096, 4608000, false, false};
  // The zero in second place is what rules out the area reduction; without it the 576 to 480 lines
  // pair would be averaged before the table was consulted, as the second case shows.
  constexpr imaging::ScalerLimits kNoSdPairsNoArea{4096, 0, false, false};
  // Differs from the limits above only in the last flag, so the two "no area" cases isolate its
  // effect: the same 720 x 576 input is scaled to nearest without it and cropped with it.
  constexpr imaging::ScalerLimits kSdPairsNoArea{4096, 0, false, true};
  // Names the reference that the switch in the loop computes for a case. A new route needs a
  // branch there too, or the expected buffer keeps its filler.
  enum class Route { kArea, kNearest, kFixed, kDoubled, kCrop };
  struct Case {
    const char* name;
    imaging::ScalerLimits limits;
    int inWidth, inHeight, outWidth, outHeight;
    Route route;
  };
  const Case cases[] = {
      {"480 to 576 lines: nearest, not letterboxed", kNoSdPairs, 720, 480, 720, 576, Route::kNearest},
      {"576 to 480 lines: area", kNoSdPairs, 720, 576, 720, 480, Route::kArea},
      {"576 to 480 lines, no area: nearest, not cropped", kNoSdPairsNoArea, 720, 576, 720, 480, Route::kNearest},
      {"576 to 480 lines, no area, with the pairs: cropped", kSdPairsNoArea, 720, 576, 720, 480, Route::kCrop},
      {"720p to 1080p: still the fixed routine", kNoSdPairs, 1280, 720, 1920, 1080, Route::kFixed},
      {"960 x 540 to 1080p: still doubled", kNoSdPairs, 960, 540, 1920, 1080, Route::kDoubled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.outHeight);
    const size_t rowBytes = 2 * static_cast<size_t>(c.outWidth);
    GuardedBuffer routed(rowBytes * c.outHeight);
    routed.Fill(0xEE);
    Bytes expected(rowBytes * c.outHeight, 0xEE);
    auto state = std::make_unique<imaging::AreaScaleStateOf<4096>>();
    imaging::VideoScalerYUY2(c.limits, state.get(), source.data(), routed.data(), c.inWidth, c.inHeight, c.outWidth,
                             c.outHeight, 0);
    switch (c.route) {
      case Route::kArea:
        imaging::VideoDownscalerYUY2(nullptr, source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth,
                                     c.outHeight, 0);
        break;
      case Route::kNearest:
        imaging::VideoScaleNearest(source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth, c.outHeight, 0);
        break;
      case Route::kFixed: imaging::Scale720pTo1080p(source.data(), expected.data()); break;
      case Route::kDoubled: imaging::Upscale2x(source.data(), expected.data(), c.inWidth, c.inHeight); break;
      case Route::kCrop:
        // The crop drops (576 - 480) / 2 = 48 lines at the top and as many at the bottom, leaving
        // source rows 48 to 527. The output's rowBytes can index the source because both are 720
        // pixels wide.
        expected.assign(source.begin() + 48 * rowBytes, source.begin() + 528 * rowBytes);
        break;
    }
    EXPECT_TRUE(routed.Bytes() == expected);
  }
}

// A 32-pixel output row needs 64 bytes, so a pitch of 62 would make rows overlap by two. The call
// must leave the buffer's filler intact.
TEST(VideoScalerYUY2, RefusesPitchesBelowTheOutputRow) {
  const Bytes source = RandomBytes(2 * 64 * 8, 1);
  GuardedBuffer out(2 * 32 * 4);
  out.Fill(0xEE);
  imaging::VideoScalerYUY2(nullptr, source.data(), out.data(), 64, 8, 32, 4, 62);
  EXPECT_EQ(out.Bytes(), Bytes(out.size(), 0xEE));
}

TEST(VideoScaleNearest, StepsAccumulate16Dot16AndCopyWholeMacropixels) {
  // 640 x 480 -> 1920 x 1080: dx = 21845, dy = 29127, so output row i takes source row (i x 29127) >> 16 and output
  // macropixel j source macropixel (j x 21845) >> 16, both accumulated by addition.
  const Bytes source = IndexFrame(640, 480);
  // Eight bytes more than the 3840 of a 1920-pixel row, so that the padding can be checked on its
  // own.
  constexpr int kPitch = 3848;
  GuardedBuffer out(static_cast<size_t>(kPitch) * 1080);
  out.Fill(0xEE);
  imaging::VideoScaleNearest(source.data(), out.data(), 640, 480, 1920, 1080, kPitch);
  for (int i = 0; i < 1080; ++i) {
    const uint8_t* row = out.data() + i * kPitch;
    for (int j = 0; j < 960; ++j) {
      const Source s = SourceOf(row + 4 * j);
      // The truncated step shows in the result: output row 9 gives 9 x 29127 = 262143, just below
      // 4 x 65536, and so takes source row 3 where the exact ratio would give 4. A scaler that
      // computed i x 480 / 1080 directly would fail here. The last row, 1079, takes source row
      // 479, the last one there is.
      ASSERT_EQ(s.row, (i * 29127) >> 16) << i;
      // The same effect across a row: output macropixel 3 is at 65535 and still takes source
      // macropixel 0. The last, 959, takes 319, the end of the 320 in a source row.
      ASSERT_EQ(s.macropixel, (j * 21845) >> 16) << j;
    }
    ASSERT_EQ(Bytes(row + 3840, row + kPitch), Bytes(8, 0xEE)) << "bytes past the row, row " << i;
  }
}

TEST(VideoScaleNearest, ReducingTakesEveryOtherThirdMacropixel) {
  // 1920 -> 1280 pixels: dx = 98304, so output macropixels 0, 1, 2, 3 take source macropixels 0, 1, 3, 4.
  const Bytes source = IndexFrame(1920, 2);
  Bytes out(2 * 1280 * 2);
  imaging::VideoScaleNearest(source.data(), out.data(), 1920, 2, 1280, 2, 0);
  // The step is 1.5 macropixels, so the positions 0, 1.5, 3, 4.5, 6 and 7.5 are cut down to these
  // values and source macropixels 2 and 5 are skipped.
  const int expected[] = {0, 1, 3, 4, 6, 7};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(SourceOf(&out[4 * j]).macropixel, expected[j]) << j;
}

TEST(VideoScaleNearest, OddSourceWidthsStopAtTheLastWholeMacropixel) {
  // A 5-pixel row ends in a half macropixel; scaling it up must not read the 2 bytes past the frame.
  const Bytes bytes = IndexFrame(5, 3);
  // The three 10-byte rows end at the guard page. At a ratio of 5 / 20, output macropixels 8 and 9
  // would fall on source macropixel 2, whose four bytes start at byte 8; in the last row such a
  // read would cross into the guard page and fault.
  GuardedBuffer source(bytes.size());
  source.CopyFrom(bytes);
  Bytes out(2 * 20 * 6);
  imaging::VideoScaleNearest(source.data(), out.data(), 5, 3, 20, 6, 0);
  for (int j = 0; j < 10; ++j) EXPECT_LE(SourceOf(&out[4 * j]).macropixel, 1) << j;
}

TEST(VideoScaleNearest, RefusesEmptySizes) {
  const Bytes source = RandomBytes(64, 2);
  Bytes out(64, 0xEE);
  // The bad size is tried first as the output and then as the input, with a valid 8 x 4 on the
  // other side. One check after the loop is enough, since a write by any of the six calls would
  // remain in the buffer.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, 4}}) {
    imaging::VideoScaleNearest(source.data(), out.data(), 8, 4, w, h, 0);
    imaging::VideoScaleNearest(source.data(), out.data(), w, h, 8, 4, 0);
  }
  EXPECT_EQ(out, Bytes(64, 0xEE));
}

class TransposeTest : public testing::TestWithParam<imaging_test::RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  // The chosen row path outlives the test, so the fast one is put back for whatever runs next.
  void TearDown() override { imaging_test::UseRowPath(imaging_test::RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, TransposeTest,
                         testing::Values(imaging_test::RowPath::Reference, imaging_test::RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

TEST_P(TransposeTest, SourceRowsBecomeDestinationColumnsWithUOnEvenAndVOnOddRows) {
  // 1920 x 1080 at pitch 0 gives 1920 rows of 2160 bytes, filling a buffer that ends at a guard page exactly.
  constexpr int kWidth = 1920, kHeight = 1080, kRowBytes = 2 * kHeight;
  const Bytes source = RandomBytes(2 * kWidth * kHeight, 3);
  GuardedBuffer out(static_cast<size_t>(kRowBytes) * kWidth);
  imaging::TransposeYUY2(source.data(), out.data(), kWidth, kHeight, 0);
  for (int i = 0; i < kHeight; ++i) {
    for (int j = 0; j < kWidth / 2; ++j) {
      // Source macropixel j of row i supplies pixel i of destination rows 2j and 2j + 1: its first
      // luma goes to the even row, its second to the odd one. For i = 1, j = 2 the bytes read
      // start at 3840 + 8, and those written are byte pair 2-3 of rows 4 and 5.
      const uint8_t* in = &source[i * 2 * kWidth + 4 * j];
      // Two neighbouring destination pixels share one U and V pair, so an even source row gives
      // its U and the odd row after it gives its V. Both destination rows receive the same chroma
      // byte.
      const uint8_t chroma = i % 2 == 0 ? in[1] : in[3];
      const uint8_t* even = out.data() + 2 * j * kRowBytes + 2 * i;
      const uint8_t* odd = even + kRowBytes;
      ASSERT_TRUE(even[0] == in[0] && even[1] == chroma && odd[0] == in[2] && odd[1] == chroma) << i << "," << j;
    }
  }
}

// Transposing 8 x 6 gives 8 rows of 2 x 6 = 12 bytes, so a pitch of 11 is one byte short of a row.
TEST_P(TransposeTest, RefusesPitchesShorterThanADestinationRow) {
  const Bytes source = RandomBytes(2 * 8 * 6, 4);
  GuardedBuffer out(8 * 12);
  out.Fill(0xEE);
  imaging::TransposeYUY2(source.data(), out.data(), 8, 6, 11);
  EXPECT_EQ(out.Bytes(), Bytes(out.size(), 0xEE));
}

// The fixed routines: output byte (row, b) comes from source byte (row, b) of this map, as the routines' table says.
struct FixedCase {
  const char* name;
  std::function<void(const uint8_t*, uint8_t*)> run;
  // The sizes serve the test alone, to build the buffers and walk the rows; run receives none, so
  // they must match the geometry built into the routine.
  int inWidth, inHeight, outWidth, outHeight;
  // Source row of an output row, and source byte of an output byte within its row.
  std::function<int(int)> sourceRow;
  std::function<int(int)> sourceByte;
};

// Output group g of `outBytes` bytes takes bytes pick[k] of source group g of `inBytes` bytes, after `skip` bytes.
std::function<int(int)> Groups(int inBytes, std::vector<int> pick, int skip = 0) {
  const int outBytes = static_cast<int>(pick.size());
  // The division comes first and drops the remainder, giving the group number. For 4096 to 1080p,
  // output byte 5 is in group 1 at place 1: 256 + 1 x 8 + 1 = 265. The skip of 256 bytes leaves
  // out 128 pixels on the left, which centres 3840 of the 4096.
  return [=](int b) { return skip + b / outBytes * inBytes + pick[b % outBytes]; };
}

std::function<int(int)> RowsWhere(int period, std::vector<int> kept, int first = 0) {
  const int perPeriod = static_cast<int>(kept.size());
  // Works like Groups but on rows, and an index may repeat to enlarge: period 2 with {0, 1, 1}
  // sends output rows 0 to 5 to source rows 0, 1, 1, 2, 3, 3. The offset is for crops: starting at
  // 60 takes rows 60 to 659 of 720.
  return [=](int r) { return first + r / perPeriod * period + kept[r % perPeriod]; };
}

TEST(FixedScalers, EveryOutputByteComesFromItsSourceByte) {
  // In YUY2, luma sits on even bytes, U on bytes 1 mod 4 and V on bytes 3 mod 4. The pick lists
  // keep to this, as in {0, 1, 2, 3, 6, 9, 8, 7}, where place 5 takes U byte 9 and place 7 takes V
  // byte 7; a new list has to do the same or the colours would be swapped.
  const FixedCase cases[] = {
      {"720p to 1080p", imaging::Scale720pTo1080p, 1280, 720, 1920, 1080, RowsWhere(2, {0, 1, 1}),
       Groups(8, {0, 1, 2, 3, 4, 5, 4, 7, 6, 5, 6, 7})},
      {"1080p to 720p", imaging::Scale1080pTo720p, 1920, 1080, 1280, 720, RowsWhere(3, {0, 1}),
       Groups(12, {0, 1, 2, 3, 6, 9, 8, 7})},
      {"2160p to 1080p", imaging::Scale2160pTo1080p, 3840, 2160, 1920, 1080, RowsWhere(2, {0}),
       Groups(8, {0, 1, 4, 3})},
      {"2160p to 720p", imaging::Scale2160pTo720p, 3840, 2160, 1280, 720, RowsWhere(3, {0}), Groups(12, {0, 1, 6, 7})},
      {"2160p to 1440p", imaging::Scale2160pTo1440p, 3840, 2160, 2560, 1440, RowsWhere(6, {0, 2, 4, 5}),
       Groups(12, {0, 1, 4, 7, 8, 9, 10, 11})},
      {"4096 to 1080p", imaging::Scale4096To1080p, 4096, 2160, 1920, 1080, RowsWhere(2, {0}),
       Groups(8, {0, 1, 4, 3}, 256)},
      {"4096 to 720p", imaging::Scale4096To720p, 4096, 2160, 1280, 720, RowsWhere(3, {0}),
       Groups(12, {0, 1, 4, 7}, 256)},
      {"4096 to 1440p", imaging::Scale4096To1440p, 4096, 2160, 2560, 1440, RowsWhere(6, {0, 2, 4, 5}),
       Groups(12, {0, 1, 4, 7, 8, 9, 10, 11}, 256)},
      {"1440p to 1080p", imaging::Scale1440pTo1080p, 2560, 1440, 1920, 1080, RowsWhere(4, {0, 1, 2}),
       Groups(16, {0, 1, 2, 3, 4, 5, 8, 7, 10, 9, 14, 15})},
      {"1440p to 720p", imaging::Scale1440pTo720p, 2560, 1440, 1280, 720, RowsWhere(2, {0}), Groups(8, {0, 1, 4, 3})},
      {"1080p to 800 x 600", imaging::Scale1080pTo800x600, 1920, 1080, 800, 600, RowsWhere(9, {0, 2, 4, 6, 8}),
       Groups(36, {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27, 32, 33, 34, 35}, 480)},
      {"720p to 800 x 600", imaging::Crop720pTo800x600, 1280, 720, 800, 600, RowsWhere(1, {0}, 60),
       Groups(4, {0, 1, 2, 3})},
      {"doubled", [](const uint8_t* s, uint8_t* d) { imaging::Upscale2x(s, d, 10, 3); }, 10, 3, 20, 6,
       RowsWhere(1, {0, 0}), Groups(4, {0, 1, 0, 3, 2, 1, 2, 3})},
  };
  for (const FixedCase& c : cases) {
    const Bytes source = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.outWidth);
    const int outRowBytes = 2 * c.outWidth;
    // No filler is needed because the loops compare the whole output; a write past the last row
    // runs into the guard page.
    GuardedBuffer out(static_cast<size_t>(outRowBytes) * c.outHeight);
    c.run(source.data(), out.data());
    for (int r = 0; r < c.outHeight; ++r) {
      const uint8_t* inRow = &source[static_cast<size_t>(c.sourceRow(r)) * 2 * c.inWidth];
      for (int b = 0; b < outRowBytes; ++b) {
        ASSERT_EQ(out.data()[r * outRowBytes + b], inRow[c.sourceByte(b)]) << c.name << " row " << r << " byte " << b;
      }
    }
  }
}

TEST(FixedScalers, LetterboxAddsBlackBarsAboveAndBelow) {
  const Bytes source = RandomBytes(1440 * 480, 5);
  GuardedBuffer out(1440 * 576);
  imaging::LetterboxYUY2(source.data(), out.data());
  for (int r = 0; r < 576; ++r) {
    const uint8_t* row = out.data() + r * 1440;
    for (int b = 0; b < 1440; ++b) {
      // The 96 spare lines split into 48 above and 48 below, so output row 48 shows source row 0
      // and row 527 shows row 479. Black is luma 0x10 with neutral chroma 0x80, which is why the
      // bar value depends on whether the byte is even or odd.
      const uint8_t expected = (r < 48 || r >= 528) ? (b % 2 == 0 ? 0x10 : 0x80) : source[(r - 48) * 1440 + b];
      ASSERT_EQ(row[b], expected) << "row " << r << " byte " << b;
    }
  }
}

}  // namespace
