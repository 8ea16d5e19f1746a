// Reference and SSE2 transpose kernels of TransposeYUY2.
#include "driver/lib/imaging/transpose_rows.h"

#include <emmintrin.h>

#include "driver/lib/imaging/simd_inline.h"

namespace imaging {

namespace {

// One source pixel pair column into rows 2j and 2j + 1 of the destination at pixel i.
void TransposeMacropixel(const uint8_t* in, int32_t i, int32_t j, uint8_t* destination, int64_t destinationPitch) {
  const uint8_t chroma = (i % 2 == 0) ? in[1] : in[3];
  uint8_t* evenRow = destination + (2 * static_cast<int64_t>(j)) * destinationPitch + 2 * static_cast<int64_t>(i);
  evenRow[0] = in[0];
  evenRow[1] = chroma;
  uint8_t* oddRow = evenRow + destinationPitch;
  oddRow[0] = in[2];
  oddRow[1] = chroma;
}

void TransposeBlock_C(const uint8_t* source, int64_t sourcePitch, int32_t rowBegin, int32_t rowEnd, int32_t mpBegin,
                      int32_t mpEnd, uint8_t* destination, int64_t destinationPitch) {
  for (int32_t i = rowBegin; i < rowEnd; ++i) {
    const uint8_t* row = source + i * sourcePitch;
    for (int32_t j = mpBegin; j < mpEnd; ++j) TransposeMacropixel(row + 4 * j, i, j, destination, destinationPitch);
  }
}

// Two source rows A (even) and B (odd) at four macropixel columns give, per column, the dword of pixels i, i + 1
// in destination row 2j (Y0 of A, U of A, Y0 of B, V of B) and in row 2j + 1 (Y1 of A, U of A, Y1 of B, V of B).
IMAGING_INLINE void CombinePair(__m128i a, __m128i b, __m128i* even, __m128i* odd) {
  const __m128i low16 = _mm_set1_epi32(0x0000FFFF);
  const __m128i byte2 = _mm_set1_epi32(0x00FF0000);
  const __m128i byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  *even = _mm_or_si128(_mm_and_si128(a, low16),
                       _mm_or_si128(_mm_and_si128(_mm_slli_epi32(b, 16), byte2), _mm_and_si128(b, byte3)));
  *odd = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(a, 16), _mm_set1_epi32(0x000000FF)),
                      _mm_or_si128(_mm_and_si128(a, _mm_set1_epi32(0x0000FF00)), _mm_andnot_si128(low16, b)));
}

// Four vectors of four dwords, transposed, stored to four destination rows `step` apart.
IMAGING_INLINE void StoreTransposed(__m128i r0, __m128i r1, __m128i r2, __m128i r3, uint8_t* out, int64_t step) {
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
  const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
  const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + step), _mm_unpackhi_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * step), _mm_unpacklo_epi64(t2, t3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * step), _mm_unpackhi_epi64(t2, t3));
}

constexpr int32_t kTileRows = 8;
constexpr int32_t kTileMacropixels = 4;

}  // namespace

void TransposeRows_C(const uint8_t* source, int64_t sourcePitch, int32_t rows, int32_t macropixels,
                     uint8_t* destination, int64_t destinationPitch) {
  TransposeBlock_C(source, sourcePitch, 0, rows, 0, macropixels, destination, destinationPitch);
}

void TransposeRows_SSE2(const uint8_t* source, int64_t sourcePitch, int32_t rows, int32_t macropixels,
                        uint8_t* destination, int64_t destinationPitch) {
  const int32_t tileRows = rows - rows % kTileRows;
  const int32_t tileMacropixels = macropixels - macropixels % kTileMacropixels;
  // Column strips outermost, so that each tile writes 16 bytes into eight destination rows in turn.
  for (int32_t j = 0; j < tileMacropixels; j += kTileMacropixels) {
    uint8_t* evenRows = destination + 2 * static_cast<int64_t>(j) * destinationPitch;
    for (int32_t i = 0; i < tileRows; i += kTileRows) {
      __m128i even[4], odd[4];
      for (int32_t p = 0; p < 4; ++p) {
        const uint8_t* a = source + (i + 2 * p) * sourcePitch + 4 * j;
        CombinePair(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + sourcePitch)), &even[p], &odd[p]);
      }
      uint8_t* out = evenRows + 2 * static_cast<int64_t>(i);
      StoreTransposed(even[0], even[1], even[2], even[3], out, 2 * destinationPitch);
      StoreTransposed(odd[0], odd[1], odd[2], odd[3], out + destinationPitch, 2 * destinationPitch);
    }
  }
  TransposeBlock_C(source, sourcePitch, tileRows, rows, 0, tileMacropixels, destination, destinationPitch);
  TransposeBlock_C(source, sourcePitch, 0, rows, tileMacropixels, macropixels, destination, destinationPitch);
}

}  // namespace imaging
