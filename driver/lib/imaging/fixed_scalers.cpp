// The fixed-geometry scalers as data: which source rows feed which output rows, and which source bytes of a
// group feed each output group.
#include "driver/lib/imaging/fixed_scalers.h"

#include <string.h>

namespace imaging {

namespace {

constexpr int kMaxPick = 20;
constexpr int kMaxRowMap = 6;

// A source group of `in` bytes gives an output group of `out` bytes; output byte k is source byte pick[k].
struct ColumnPattern {
  int in;
  int out;
  uint8_t pick[kMaxPick];
};

// Output rows come in periods: `outRows` output rows from `inRows` source rows, output row k of a period from
// source row rowMap[k] of it.
struct RowPattern {
  int inRows;
  int outRows;
  uint8_t rowMap[kMaxRowMap];
};

struct FixedGeometry {
  int32_t inWidth;
  int32_t outWidth;
  int32_t outHeight;
  int32_t firstSourceRow;  // rows above it are cropped
  int32_t skipBytes;       // bytes at the start of each source row that are cropped
  RowPattern rows;
};

template <ColumnPattern P>
void GatherRow(const uint8_t* in, uint8_t* out, int32_t outRowBytes) {
  for (int32_t g = 0; g < outRowBytes / P.out; ++g) {
    // Unrolled, each output byte is one load and one store from a fixed offset.
#pragma GCC unroll 20
    for (int k = 0; k < P.out; ++k) out[g * P.out + k] = in[g * P.in + P.pick[k]];
  }
}

template <ColumnPattern P>
void Apply(const FixedGeometry& f, const uint8_t* source, uint8_t* destination) {
  const int64_t inPitch = 2 * static_cast<int64_t>(f.inWidth);
  const int64_t outPitch = 2 * static_cast<int64_t>(f.outWidth);
  int32_t previousSourceRow = -1;
  for (int32_t i = 0; i < f.outHeight; ++i) {
    const int32_t sourceRow =
        f.firstSourceRow + (i / f.rows.outRows) * f.rows.inRows + f.rows.rowMap[i % f.rows.outRows];
    uint8_t* out = destination + i * outPitch;
    if (sourceRow == previousSourceRow) {
      memcpy(out, out - outPitch, static_cast<size_t>(outPitch));  // a repeated row is one row copy
    } else {
      GatherRow<P>(source + sourceRow * inPitch + f.skipBytes, out, static_cast<int32_t>(outPitch));
    }
    previousSourceRow = sourceRow;
  }
}

constexpr RowPattern kEveryRow{1, 1, {0}};
constexpr RowPattern kEvenRows{2, 1, {0}};
constexpr RowPattern kEveryThirdRow{3, 1, {0}};
constexpr RowPattern kTwoOfThree{3, 2, {0, 1}};
constexpr RowPattern kFourOfSix{6, 4, {0, 2, 4, 5}};
constexpr RowPattern kThreeOfFour{4, 3, {0, 1, 2}};
constexpr RowPattern kFiveOfNine{9, 5, {0, 2, 4, 6, 8}};
constexpr RowPattern kTwoToThree{2, 3, {0, 1, 1}};
constexpr RowPattern kDoubled{1, 2, {0, 0}};

constexpr ColumnPattern kCopy{4, 4, {0, 1, 2, 3}};
// 4 pixels -> 2: (Y0 U0 Y2 V0).
constexpr ColumnPattern kHalf{8, 4, {0, 1, 4, 3}};
// 6 pixels -> 2: (Y0 U0 Y3 V1) for the 3840-wide source, (Y0 U0 Y2 V1) for the 4096-wide one.
constexpr ColumnPattern kThird2160{12, 4, {0, 1, 6, 7}};
constexpr ColumnPattern kThird4096{12, 4, {0, 1, 4, 7}};
// 6 pixels -> 4: (Y0 U0 Y2 V1) (Y4 U2 Y5 V2).
constexpr ColumnPattern kTwoThirds{12, 8, {0, 1, 4, 7, 8, 9, 10, 11}};
// 3 pixels -> 2, every second 6-byte group starting mid-macropixel with its chroma swapped back to U, V.
constexpr ColumnPattern kTwoThirdsHalfGroups{12, 8, {0, 1, 2, 3, 6, 9, 8, 7}};
// 8 pixels -> 6: (Y0 U0 Y1 V0) (Y2 U1 Y4 V1) (Y5 U2 Y7 V3).
constexpr ColumnPattern kThreeQuarters{16, 12, {0, 1, 2, 3, 4, 5, 8, 7, 10, 9, 14, 15}};
// 9 macropixels -> 5: macropixels 0, 2, 4, 6, 8 unchanged.
constexpr ColumnPattern kFiveOfNineMacropixels{
    36, 20, {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27, 32, 33, 34, 35}};
// 4 pixels -> 6: (Y0 U0 Y1 V0) (Y2 U1 Y2 V1) (Y3 U1 Y3 V1).
constexpr ColumnPattern kThreeHalves{8, 12, {0, 1, 2, 3, 4, 5, 4, 7, 6, 5, 6, 7}};
// Each macropixel -> (Y0 U Y0 V) (Y1 U Y1 V).
constexpr ColumnPattern kDouble{4, 8, {0, 1, 0, 3, 2, 1, 2, 3}};

// 128 pixels cropped on each side of a 4096-wide row; 240 on each side of a 1920-wide row.
constexpr int32_t kSkip4096 = 2 * 128;
constexpr int32_t kSkip1080pTo800 = 2 * 240;

}  // namespace

void LetterboxYUY2(const uint8_t* source, uint8_t* destination) {
  constexpr int32_t kRowBytes = 2 * 720;
  constexpr int32_t kBarRows = 48;
  constexpr int32_t kPictureRows = 480;
  // Black: Y 16, chroma 128.
  for (int32_t b = 0; b < kBarRows * kRowBytes; b += 2) {
    destination[b] = 0x10;
    destination[b + 1] = 0x80;
  }
  memcpy(destination + kBarRows * kRowBytes, source, kPictureRows * kRowBytes);
  memcpy(destination + (kBarRows + kPictureRows) * kRowBytes, destination, kBarRows * kRowBytes);
}

void Scale720pTo1080p(const uint8_t* source, uint8_t* destination) {
  Apply<kThreeHalves>({1280, 1920, 1080, 0, 0, kTwoToThree}, source, destination);
}

void Scale1080pTo720p(const uint8_t* source, uint8_t* destination) {
  Apply<kTwoThirdsHalfGroups>({1920, 1280, 720, 0, 0, kTwoOfThree}, source, destination);
}

void Scale2160pTo1080p(const uint8_t* source, uint8_t* destination) {
  Apply<kHalf>({3840, 1920, 1080, 0, 0, kEvenRows}, source, destination);
}

void Scale2160pTo720p(const uint8_t* source, uint8_t* destination) {
  Apply<kThird2160>({3840, 1280, 720, 0, 0, kEveryThirdRow}, source, destination);
}

void Scale2160pTo1440p(const uint8_t* source, uint8_t* destination) {
  Apply<kTwoThirds>({3840, 2560, 1440, 0, 0, kFourOfSix}, source, destination);
}

void Scale4096To1080p(const uint8_t* source, uint8_t* destination) {
  Apply<kHalf>({4096, 1920, 1080, 0, kSkip4096, kEvenRows}, source, destination);
}

void Scale4096To720p(const uint8_t* source, uint8_t* destination) {
  Apply<kThird4096>({4096, 1280, 720, 0, kSkip4096, kEveryThirdRow}, source, destination);
}

void Scale4096To1440p(const uint8_t* source, uint8_t* destination) {
  Apply<kTwoThirds>({4096, 2560, 1440, 0, kSkip4096, kFourOfSix}, source, destination);
}

void Scale1440pTo1080p(const uint8_t* source, uint8_t* destination) {
  Apply<kThreeQuarters>({2560, 1920, 1080, 0, 0, kThreeOfFour}, source, destination);
}

void Scale1440pTo720p(const uint8_t* source, uint8_t* destination) {
  Apply<kHalf>({2560, 1280, 720, 0, 0, kEvenRows}, source, destination);
}

void Scale1080pTo800x600(const uint8_t* source, uint8_t* destination) {
  Apply<kFiveOfNineMacropixels>({1920, 800, 600, 0, kSkip1080pTo800, kFiveOfNine}, source, destination);
}

void Crop720pTo800x600(const uint8_t* source, uint8_t* destination) {
  Apply<kCopy>({1280, 800, 600, 60, 0, kEveryRow}, source, destination);
}

void Upscale2x(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const int64_t inPitch = 2 * static_cast<int64_t>(width);
  const int64_t outPitch = 4 * static_cast<int64_t>(width);
  // Whole macropixels only: an odd width leaves the last 4 bytes of each output row alone.
  const int32_t groupBytes = 8 * (width / 2);
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* out = destination + 2 * r * outPitch;
    GatherRow<kDouble>(source + r * inPitch, out, groupBytes);
    memcpy(out + outPitch, out, static_cast<size_t>(groupBytes));
  }
}

}  // namespace imaging
