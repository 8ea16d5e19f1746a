// Tests of the standard-definition boards' own pixel routines against scalar references written here: the
// de-interlacer that blanks the last progressive row, the pitched 720 x 480 -> 720 x 576 letterbox, and the scaler
// limits that route a letterbox and a 0x180000-byte area reduction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "platform/kernel/debug_log.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using Bytes = std::vector<uint8_t>;

// Destinations are filled with this before a call, so a byte the routine skipped still reads 0xEE
// and counts in a whole-buffer comparison.
constexpr uint8_t kUntouched = 0xEE;

// Black in YUY2 is luma 0x10 and chroma 0x80, alternating from the first byte. rowBytes has to be
// even: pairs are added whole, so 5 would give 6 bytes.
Bytes BlackRow(int rowBytes) {
  Bytes row;
  for (int b = 0; b < rowBytes; b += 2) row.insert(row.end(), {0x10, 0x80});
  return row;
}

// The de-interlacer written out row by row: which source line each output row shows, the tail rows repeated or
// blanked, and untouched bytes after each row up to the pitch.
Bytes ReferenceBlankLast(const Bytes& source, int width, int height, bool interlaced, int pitch) {
  const int rowBytes = 2 * width;
  // Starting from the fill byte makes the padding part of the expected result: a routine that
  // writes past rowBytes into the gap fails the comparison.
  Bytes out(static_cast<size_t>(pitch) * height, kUntouched);
  auto put = [&](int row, const uint8_t* bytes) { std::copy(bytes, bytes + rowBytes, &out[row * pitch]); };
  if (!interlaced) {
    for (int r = 0; r < height; ++r) put(r, &source[r * rowBytes]);
    // This comes after the copy loop, which also writes the last source row and would otherwise
    // overwrite the black.
    put(height - 1, BlackRow(rowBytes).data());
    return out;
  }
  for (int r = 0; r < height / 2 * 2; ++r) put(r, &source[(r / 2) * rowBytes]);
  // Each tail row takes the row two above it: at height 480, row 479 takes 477 and row 478 takes
  // 476. The height checks keep the index from going negative; at height 3 just row 2 is replaced,
  // from row 0.
  if (height > 2) put(height - 1, Bytes(&out[(height - 3) * pitch], &out[(height - 3) * pitch] + rowBytes).data());
  if (height > 3) put(height - 2, Bytes(&out[(height - 4) * pitch], &out[(height - 4) * pitch] + rowBytes).data());
  return out;
}

TEST(SetDeInterlaceBlankLast, MatchesTheRowByRowReferenceIncludingTheTailRows) {
  struct Case {
    const char* name;
    int width, height;
    bool interlaced;
    int pitch;  // 0: tight
  };
  const Case cases[] = {
      {"720 x 480 progressive: the last row black", 720, 480, false, 0},
      {"720 x 576 progressive at pitch 1536", 720, 576, false, 1536},
      {"640 x 480 progressive at pitch 1282", 640, 480, false, 1282},
      {"a single progressive row is black", 6, 1, false, 0},
      {"720 x 240 fields: 480 rows, the last two repeating 477 and 476", 720, 480, true, 0},
      {"720 x 288 fields at pitch 1472", 720, 576, true, 1472},
      {"an odd frame height", 10, 7, true, 0},
      {"three rows: only the last repeats", 10, 3, true, 0},
      {"two rows: a doubled line", 10, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rowBytes = 2 * c.width;
    // The reference takes the resolved pitch while the routine gets c.pitch as it stands, so the
    // cases with 0 also check that zero means 2 * width.
    const int pitch = c.pitch > 0 ? c.pitch : rowBytes;
    // An interlaced source is one field of height / 2 lines, so the odd height 7 supplies 3 lines.
    const int sourceRows = c.interlaced ? c.height / 2 : c.height;
    const Bytes source = RandomBytes(static_cast<size_t>(rowBytes) * (sourceRows > 0 ? sourceRows : 1), c.height);
    GuardedBuffer out(static_cast<size_t>(pitch) * c.height);
    out.Fill(kUntouched);
    platform::ClearDebugLog();
    imaging::SetDeInterlaceBlankLast(source.data(), out.data(), c.width, c.height, c.interlaced, c.pitch);
    EXPECT_TRUE(out.Bytes() == ReferenceBlankLast(source, c.width, c.height, c.interlaced, pitch));
    EXPECT_TRUE(platform::DebugLogLines().empty());
  }
}

TEST(SetDeInterlaceBlankLast, The720x240FieldRowsRepeatRows477And476) {
  // The same fact as the table's, spelled out in field lines: rows 478 and 479 show field lines 238 and 238, not 239.
  constexpr int kRowBytes = 1440;
  const Bytes field = RandomBytes(kRowBytes * 240, 7);
  GuardedBuffer out(kRowBytes * 480);
  imaging::SetDeInterlaceBlankLast(field.data(), out.data(), 720, 480, true, 0);
  const Bytes frame = out.Bytes();
  auto row = [&](int r) { return Bytes(&frame[r * kRowBytes], &frame[r * kRowBytes] + kRowBytes); };
  const Bytes line238(&field[238 * kRowBytes], &field[238 * kRowBytes] + kRowBytes);
  EXPECT_EQ(row(476), line238);
  EXPECT_EQ(row(477), line238);
  EXPECT_EQ(row(478), line238);
  EXPECT_EQ(row(479), line238);
}

// Each case has one bad argument. Pitch 14 is two bytes below the 16-byte row of width 8, and for
// width 0x40000000 the row of 2 * width bytes no longer fits a signed 32-bit int. An 8 x 4 frame
// needs 64 of the 256 bytes, so a call that went ahead at that size would leave changed bytes.
TEST(SetDeInterlaceBlankLast, WritesNothingForEmptySizesOrAPitchBelowTheRow) {
  const Bytes source(256, 0x55);
  GuardedBuffer out(256);
  struct Case {
    const uint8_t* source;
    uint8_t* destination;
    int width, height, pitch;
  };
  const Case cases[] = {
      {nullptr, out.data(), 8, 4, 0}, {source.data(), nullptr, 8, 4, 0}, {source.data(), out.data(), 0, 4, 0},
      {source.data(), out.data(), 8, 0, 0}, {source.data(), out.data(), 8, 4, 14}, {source.data(), out.data(), 0x40000000, 1, 0},
  };
  for (const Case& c : cases) {
    out.Fill(kUntouched);
    imaging::SetDeInterlaceBlankLast(c.source, c.destination, c.width, c.height, false, c.pitch);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched)) << c.width << " x " << c.height << " pitch " << c.pitch;
  }
}

// The letterbox written out row by row.
Bytes ReferenceLetterbox(const Bytes& source, int pitch) {
  Bytes out(static_cast<size_t>(pitch) * 576, kUntouched);
  const Bytes black = BlackRow(1440);
  for (int r = 0; r < 576; ++r) {
    // 48 black rows, 480 picture rows and 48 black rows make 576. Output row 48 shows source row 0
    // and row 527 shows source row 479.
    const uint8_t* row = r < 48 || r >= 528 ? black.data() : &source[(r - 48) * 1440];
    std::copy(row, row + 1440, &out[r * pitch]);
    std::fill(&out[r * pitch + 1440], &out[r * pitch] + pitch, 0);
  }
  return out;
}

// Pitch 1440 leaves no tail, 1442 leaves two bytes and 1536 leaves 96. The tails must come out
// zero, whereas SetDeInterlaceBlankLast leaves its padding alone; the fill byte tells the two
// apart.
TEST(LetterboxYUY2_720x480To576, BarsPictureAndZeroedRowTailsAtEachPitch) {
  const Bytes source = RandomBytes(1440 * 480, 3);
  for (int pitch : {1440, 1536, 1442}) {
    SCOPED_TRACE(pitch);
    GuardedBuffer out(static_cast<size_t>(pitch) * 576);
    out.Fill(kUntouched);
    imaging::LetterboxYUY2_720x480To576(source.data(), out.data(), pitch);
    EXPECT_TRUE(out.Bytes() == ReferenceLetterbox(source, pitch));
  }
}

// A row is 1440 bytes, so pitch 1280 must be refused outright; rows cut to fit would change the
// buffer.
TEST(LetterboxYUY2_720x480To576, APitchBelowTheRowLeavesTheDestinationUntouched) {
  const Bytes source = RandomBytes(1440 * 480, 4);
  GuardedBuffer out(1280 * 576);
  out.Fill(kUntouched);
  imaging::LetterboxYUY2_720x480To576(source.data(), out.data(), 1280);
  EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched));
}

// Limits as the standard-definition boards use them: 4096-wide area reductions within a 0x180000-byte input, and the
// pitched letterbox.
constexpr imaging::ScalerLimits kSdLimits{4096, 0x180000, true};

// Tests the choice of routine, not the pixels: the routed output must equal a direct call of the
// expected routine. The area limit is inclusive: 1024 x 768 x 2 = 1572864 = 0x180000 bytes still
// goes to the area scaler, while 1024 x 770 x 2 = 1576960 falls back to the nearest one.
TEST(VideoScalerYUY2, SdLimitsLetterboxAtThePitchAndBoundTheAreaInput) {
  struct Case {
    const char* name;
    int inWidth, inHeight, outWidth, outHeight, pitch;
    // Which routine, called directly, has to give the same bytes as the routed call.
    enum { kLetterbox, kArea, kNearest } route;
  };
  const Case cases[] = {
      {"720 x 480 to 576 tight", 720, 480, 720, 576, 0, Case::kLetterbox},
      {"720 x 480 to 576 at pitch 1536", 720, 480, 720, 576, 1536, Case::kLetterbox},
      {"1024 x 768 to 640 x 480: the input is exactly 0x180000 bytes", 1024, 768, 640, 480, 0, Case::kArea},
      {"720 x 576 to 640 x 480", 720, 576, 640, 480, 0, Case::kArea},
      {"1024 x 770 to 640 x 480: an input beyond 0x180000 bytes", 1024, 770, 640, 480, 0, Case::kNearest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inHeight);
    const int pitch = c.pitch > 0 ? c.pitch : 2 * c.outWidth;
    const size_t bytes = static_cast<size_t>(pitch) * c.outHeight;
    GuardedBuffer routed(bytes), expected(bytes);
    routed.Fill(kUntouched);
    expected.Fill(kUntouched);
    // The template argument matches the 4096 in kSdLimits. The direct area call below passes a
    // null state instead, so the result must not depend on which is supplied.
    auto state = std::make_unique<imaging::AreaScaleStateOf<4096>>();
    imaging::VideoScalerYUY2(kSdLimits, state.get(), source.data(), routed.data(), c.inWidth, c.inHeight, c.outWidth,
                             c.outHeight, c.pitch);
    if (c.route == Case::kLetterbox)
      imaging::LetterboxYUY2_720x480To576(source.data(), expected.data(), pitch);
    else if (c.route == Case::kArea)
      imaging::VideoDownscalerYUY2(nullptr, source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth,
                                   c.outHeight, pitch);
    else
      imaging::VideoScaleNearest(source.data(), expected.data(), c.inWidth, c.inHeight, c.outWidth, c.outHeight, pitch);
    EXPECT_TRUE(routed.Bytes() == expected.Bytes());
  }
}

TEST(VideoScalerYUY2, LimitsWithoutTheLetterboxKeepTheTightRoutineAndPadWithTheNearestScaler) {
  // Families without the switch: tight 720 x 480 -> 576 is the fixed letterbox, padded rows go to the nearest scaler.
  const Bytes source = RandomBytes(1440 * 480, 5);
  for (int pitch : {0, 1536}) {
    // LetterboxYUY2 takes no pitch argument, so it can produce just the tight 1440-byte rows; the
    // padded case is compared with the nearest scaler.
    const int p = pitch > 0 ? pitch : 1440;
    GuardedBuffer routed(static_cast<size_t>(p) * 576), expected(static_cast<size_t>(p) * 576);
    routed.Fill(kUntouched);
    expected.Fill(kUntouched);
    imaging::VideoScalerYUY2(nullptr, source.data(), routed.data(), 720, 480, 720, 576, pitch);
    if (pitch == 0)
      imaging::LetterboxYUY2(source.data(), expected.data());
    else
      imaging::VideoScaleNearest(source.data(), expected.data(), 720, 480, 720, 576, pitch);
    EXPECT_TRUE(routed.Bytes() == expected.Bytes()) << "pitch " << pitch;
  }
}

}  // namespace
