// Reference and SSE2 row functions of the packed 4:2:0 transports.
#include "driver/lib/imaging/transport_rows.h"

#include <emmintrin.h>
#include <string.h>

#include "driver/lib/imaging/simd_inline.h"

namespace imaging {

namespace {

// Weaves luma from one line and chroma from two others into YUY2 bytes. The reference rows go
// through WriteGroup eight pixels at a time; the SSE2 rows gather sixteen pixels into registers,
// interleave them in StoreInterleaved and hand a leftover group of eight to the reference rows.
// Nothing is kept between calls, and the input pointers may name the same line, since they are
// only read.
constexpr int32_t kGroupPixels = 8;
constexpr int32_t kGroupBytes = 12;
constexpr int32_t kGroupChromaOffset = 4;

// Luma of pixel p (0..7) inside a 12-byte group.
uint8_t GroupLuma(const uint8_t* group, int32_t p) { return group[p < 4 ? p : p + 4]; }

// Eight output pixels; `luma` is a packed 12-byte group when `lumaPacked`, else 8 plain luma bytes.
void WriteGroup(const uint8_t* luma, bool lumaPacked, const uint8_t* uGroup, const uint8_t* vGroup, uint8_t* out) {
  // For m = 2 a packed group gives luma 4 and 5 from bytes 8 and 9 and chroma from byte 6, written
  // to out[8..11].
  for (int32_t m = 0; m < 4; ++m) {
    out[4 * m + 0] = lumaPacked ? GroupLuma(luma, 2 * m) : luma[2 * m];
    out[4 * m + 1] = uGroup[kGroupChromaOffset + m];
    out[4 * m + 2] = lumaPacked ? GroupLuma(luma, 2 * m + 1) : luma[2 * m + 1];
    out[4 * m + 3] = vGroup[kGroupChromaOffset + m];
  }
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  // memcpy because the chroma bytes need not be 4-byte aligned; a cast and dereference would
  // assume they are.
  memcpy(&v, p, sizeof v);
  return v;
}

// The 8 chroma bytes of a 24-byte group (bytes 4..7 and 16..19).
IMAGING_INLINE __m128i ChromaOf16Pixels(const uint8_t* group) {
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(group + 4))),
                            _mm_cvtsi32_si128(static_cast<int>(Load32(group + 16))));
}

// The 16 luma bytes of a 24-byte group (bytes 0..3, 8..15, 20..23), dword by dword.
IMAGING_INLINE __m128i LumaOf16Pixels(const uint8_t* group) {
  const __m128 head = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)));
  // Loads just bytes 16..23: a full 16-byte load here would read past the last group of the line.
  const __m128 tail = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(group + 16)));
  // One shuffle takes two dwords from each operand, so d3 and d5 are first brought together,
  // leaving out the chroma dwords d1 and d4.
  const __m128 mixed = _mm_shuffle_ps(head, tail, _MM_SHUFFLE(1, 1, 3, 3));       // d3 d3 d5 d5
  return _mm_castps_si128(_mm_shuffle_ps(head, mixed, _MM_SHUFFLE(2, 0, 2, 0)));  // d0 d2 d3 d5
}

IMAGING_INLINE void StoreInterleaved(__m128i luma16, __m128i u8, __m128i v8, uint8_t* out) {
  // Only the low eight bytes of u8 and v8 count; they become U0 V0 U1 V1 and so on, ready to
  // alternate with luma.
  const __m128i chroma16 = _mm_unpacklo_epi8(u8, v8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(luma16, chroma16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(luma16, chroma16));
}

}  // namespace

void PackedLineToYuy2Row_C(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                           int32_t width) {
  for (int32_t g = 0; g < width / kGroupPixels; ++g) {
    const int32_t at = g * kGroupBytes;
    WriteGroup(lumaLine + at, true, uLine + at, vLine + at, out + g * 2 * kGroupPixels);
  }
}

void LumaLineToYuy2Row_C(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out, int32_t width) {
  for (int32_t g = 0; g < width / kGroupPixels; ++g) {
    const int32_t at = g * kGroupBytes;
    WriteGroup(luma + g * kGroupPixels, false, uLine + at, vLine + at, out + g * 2 * kGroupPixels);
  }
}

void PackedLineToYuy2Row_SSE2(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                              int32_t width) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    // Dividing first is exact, as x is a multiple of 16: x = 16 gives 16 / 8 * 12 = 24.
    const int32_t at = x / kGroupPixels * kGroupBytes;
    StoreInterleaved(LumaOf16Pixels(lumaLine + at), ChromaOf16Pixels(uLine + at), ChromaOf16Pixels(vLine + at),
                     out + 2 * x);
  }
  // A width of 24 leaves x = 16 here, so one group at input byte 24 goes to output byte 32.
  if (x < width) {
    PackedLineToYuy2Row_C(lumaLine + x / kGroupPixels * kGroupBytes, uLine + x / kGroupPixels * kGroupBytes,
                          vLine + x / kGroupPixels * kGroupBytes, out + 2 * x, width - x);
  }
}

void LumaLineToYuy2Row_SSE2(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                            int32_t width) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const int32_t at = x / kGroupPixels * kGroupBytes;
    StoreInterleaved(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)), ChromaOf16Pixels(uLine + at),
                     ChromaOf16Pixels(vLine + at), out + 2 * x);
  }
  // Plain luma advances one byte per pixel but chroma 12 bytes per 8 pixels, hence the two
  // different offsets.
  if (x < width) {
    LumaLineToYuy2Row_C(luma + x, uLine + x / kGroupPixels * kGroupBytes, vLine + x / kGroupPixels * kGroupBytes,
                        out + 2 * x, width - x);
  }
}

}  // namespace imaging
