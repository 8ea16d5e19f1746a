// Reference and SSE2 rows of the YUY2 to RGB24 and RGB32 conversion (BT.601 limited range, integer).
#include <emmintrin.h>
#include <xmmintrin.h>
#include <string.h>

#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/simd_inline.h"

namespace imaging {

namespace {

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One pixel as B, G, R; arithmetic right shifts of negative sums are intended.
void ConvertPixel(int32_t y, int32_t d, int32_t e, uint8_t* bgr) {
  const int32_t c = 298 * (y > 16 ? y - 16 : 0);
  bgr[0] = Clamp((c + 516 * d + 128) >> 8);
  bgr[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
  bgr[2] = Clamp((c + 409 * e + 128) >> 8);
}

template <int BytesPerPixel>
void ConvertRow_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte) {
  for (int32_t m = 0; m < macropixels; ++m) {
    const uint8_t* in = yuy2 + 4 * m;
    uint8_t* out = rgb + 2 * BytesPerPixel * m;
    const int32_t d = in[1] - 128;
    const int32_t e = in[3] - 128;
    ConvertPixel(in[0], d, e, out);
    ConvertPixel(in[2], d, e, out + BytesPerPixel);
    if (BytesPerPixel == 4) out[3] = out[7] = fourthByte;
  }
}

// The SSE2 rows evaluate the same sums exactly in 16-bit lanes, eight macropixels at a time:
// - every sum above is even, so (298Y' + T) >> 8 == (149Y' + T / 2) >> 7, and 149Y' <= 35611 fits a 16-bit lane;
// - they compute each result less 128, so that a signed byte pack clamps it to -128..127 and flipping the top bit
//   of each byte gives 0..255; the 128 x 128 this takes off the sum goes with the luma term, Ys = 149Y' - 16384;
// - G and R add their chroma term with signed saturation: a sum that saturates is past the clamp on that side;
// - B's chroma term 258D + 64 does not fit 16 bits, so its 256D part is added after the shift, as 2D.
struct Multipliers {
  __m128i c149, c50, c104, c204;
};

IMAGING_INLINE Multipliers LoadMultipliers() {
  return {OpaqueConstant(_mm_set1_epi16(149)), OpaqueConstant(_mm_set1_epi16(50)),
          OpaqueConstant(_mm_set1_epi16(104)), OpaqueConstant(_mm_set1_epi16(204))};
}

// The chroma terms of eight macropixels, one macropixel per 16-bit lane: 2D, 2D + 64, 64 - 50D - 104E and
// 204E + V / 2 (the halved 409E + 128).
struct ChromaTerms {
  __m128i d2, b, g, r;
};

IMAGING_INLINE ChromaTerms MakeChromaTerms(__m128i u, __m128i v, const Multipliers& k) {
  const __m128i c128 = _mm_set1_epi16(128), c64 = _mm_set1_epi16(64);
  const __m128i d = _mm_sub_epi16(u, c128), e = _mm_sub_epi16(v, c128);
  const __m128i d2 = _mm_add_epi16(d, d);
  return {d2, _mm_add_epi16(d2, c64),
          _mm_sub_epi16(_mm_sub_epi16(c64, _mm_mullo_epi16(d, k.c50)), _mm_mullo_epi16(e, k.c104)),
          _mm_add_epi16(_mm_mullo_epi16(e, k.c204), _mm_srli_epi16(v, 1))};
}

// B, G and R less 128 of one pixel of each of eight macropixels, in 16-bit lanes, from its Y' = max(Y - 16, 0).
struct Bgr16 {
  __m128i b, g, r;
};

IMAGING_INLINE Bgr16 ConvertLuma(__m128i luma, const ChromaTerms& c, const Multipliers& k) {
  const __m128i ys = _mm_sub_epi16(_mm_mullo_epi16(luma, k.c149), _mm_set1_epi16(16384));
  return {_mm_add_epi16(c.d2, _mm_srai_epi16(_mm_add_epi16(ys, c.b), 7)), _mm_srai_epi16(_mm_adds_epi16(ys, c.g), 7),
          _mm_srai_epi16(_mm_adds_epi16(ys, c.r), 7)};
}

// Sixteen pixels (eight macropixels) as bytes of B, G and R; each vector holds the even pixels of the macropixels
// in its low eight bytes and the odd pixels in its high eight.
struct EvenOddBgr8 {
  __m128i b, g, r;
};

IMAGING_INLINE EvenOddBgr8 ConvertEightMacropixels(const uint8_t* yuy2, const Multipliers& k) {
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2));
  const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 16));
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  // Y' of the sixteen pixels in order, and U0 V0 U1 V1 ... U7 V7.
  const __m128i luma = _mm_subs_epu8(_mm_packus_epi16(_mm_and_si128(x0, lowBytes), _mm_and_si128(x1, lowBytes)),
                                     _mm_set1_epi8(16));
  const __m128i chroma = _mm_packus_epi16(_mm_srli_epi16(x0, 8), _mm_srli_epi16(x1, 8));
  const ChromaTerms c = MakeChromaTerms(_mm_and_si128(chroma, lowBytes), _mm_srli_epi16(chroma, 8), k);
  const Bgr16 even = ConvertLuma(_mm_and_si128(luma, lowBytes), c, k);
  const Bgr16 odd = ConvertLuma(_mm_srli_epi16(luma, 8), c, k);
  const __m128i topBit = _mm_set1_epi8(static_cast<char>(0x80));
  return {_mm_xor_si128(_mm_packs_epi16(even.b, odd.b), topBit), _mm_xor_si128(_mm_packs_epi16(even.g, odd.g), topBit),
          _mm_xor_si128(_mm_packs_epi16(even.r, odd.r), topBit)};
}

// Sixteen pixels as four stores of B, G, R and the fourth byte, `alpha` (every byte of it the same).
IMAGING_INLINE void ConvertSixteenToRgb32(const uint8_t* yuy2, uint8_t* out, const Multipliers& k, __m128i alpha) {
  const EvenOddBgr8 px = ConvertEightMacropixels(yuy2, k);
  const __m128i bgEven = _mm_unpacklo_epi8(px.b, px.g), bgOdd = _mm_unpackhi_epi8(px.b, px.g);
  const __m128i raEven = _mm_unpacklo_epi8(px.r, alpha), raOdd = _mm_unpackhi_epi8(px.r, alpha);
  const __m128i even0 = _mm_unpacklo_epi16(bgEven, raEven), even1 = _mm_unpackhi_epi16(bgEven, raEven);
  const __m128i odd0 = _mm_unpacklo_epi16(bgOdd, raOdd), odd1 = _mm_unpackhi_epi16(bgOdd, raOdd);
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_unpacklo_epi32(even0, odd0));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(even0, odd0));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(even1, odd1));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(even1, odd1));
}

// The six bytes at the start of each qword of `pair` to out[0..5] and out[6..11], as two 8-byte stores.
IMAGING_INLINE void StoreMacropixelPair(uint8_t* out, __m128i pair) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pair);
  _mm_storeh_pi(reinterpret_cast<__m64*>(out + 6), _mm_castsi128_ps(pair));
}

// Sixteen pixels as 48 bytes B, G, R: one 8-byte store per macropixel, whose last two bytes are the next
// macropixel's and are written again by its store. So 50 bytes at out must be writable.
IMAGING_INLINE void ConvertSixteenToRgb24(const uint8_t* yuy2, uint8_t* out, const Multipliers& k) {
  const EvenOddBgr8 px = ConvertEightMacropixels(yuy2, k);
  // The six bytes of a macropixel are three 16-bit words: (B, G) of its even pixel, (R even, B odd), (G, R) odd.
  const __m128i bg = _mm_unpacklo_epi8(px.b, px.g);
  const __m128i rb = _mm_unpacklo_epi8(px.r, _mm_srli_si128(px.b, 8));
  const __m128i gr = _mm_unpackhi_epi8(px.g, px.r);
  // Macropixel i's three words at the start of qword i % 2 of vector i / 2.
  const __m128i first03 = _mm_unpacklo_epi16(bg, rb), first47 = _mm_unpackhi_epi16(bg, rb);
  const __m128i last03 = _mm_unpacklo_epi16(gr, gr), last47 = _mm_unpackhi_epi16(gr, gr);
  StoreMacropixelPair(out, _mm_unpacklo_epi32(first03, last03));
  StoreMacropixelPair(out + 12, _mm_unpackhi_epi32(first03, last03));
  StoreMacropixelPair(out + 24, _mm_unpacklo_epi32(first47, last47));
  StoreMacropixelPair(out + 36, _mm_unpackhi_epi32(first47, last47));
}

}  // namespace

void Yuy2ToRgb24Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t) {
  ConvertRow_C<3>(yuy2, rgb, macropixels, 0);
}

void Yuy2ToRgb32Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte) {
  ConvertRow_C<4>(yuy2, rgb, macropixels, fourthByte);
}

void Yuy2ToRgb32Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte) {
  const Multipliers k = LoadMultipliers();
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(fourthByte));
  int32_t m = 0;
  for (; m + 8 <= macropixels; m += 8) ConvertSixteenToRgb32(yuy2 + 4 * m, rgb + 8 * m, k, alpha);
  if (m < macropixels) ConvertRow_C<4>(yuy2 + 4 * m, rgb + 8 * m, macropixels - m, fourthByte);
}

void Yuy2ToRgb24Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t) {
  const Multipliers k = LoadMultipliers();
  int32_t m = 0;
  // While a macropixel follows the block, the block's two spare bytes land on it.
  for (; m + 8 < macropixels; m += 8) ConvertSixteenToRgb24(yuy2 + 4 * m, rgb + 6 * m, k);
  if (m + 8 == macropixels) {
    uint8_t block[50];
    ConvertSixteenToRgb24(yuy2 + 4 * m, block, k);
    memcpy(rgb + 6 * m, block, 48);
  } else if (m < macropixels) {
    ConvertRow_C<3>(yuy2 + 4 * m, rgb + 6 * m, macropixels - m, 0);
  }
}

}  // namespace imaging
