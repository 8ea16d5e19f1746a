// Reference and SSE2 rows of the YUY2 to RGB24 and RGB32 conversion (BT.601 limited range, integer).
#include <emmintrin.h>
#include <string.h>

#include "driver/core/imaging/colour_rows.h"
#include "driver/core/imaging/simd_inline.h"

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
void ConvertRow_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels) {
  for (int32_t m = 0; m < macropixels; ++m) {
    const uint8_t* in = yuy2 + 4 * m;
    uint8_t* out = rgb + 2 * BytesPerPixel * m;
    const int32_t d = in[1] - 128;
    const int32_t e = in[3] - 128;
    ConvertPixel(in[0], d, e, out);
    ConvertPixel(in[2], d, e, out + BytesPerPixel);
    if (BytesPerPixel == 4) out[3] = out[7] = 0xFF;
  }
}

// Eight pixels as three vectors of 16-bit B, G and R, before clamping.
// The products are split so that every intermediate fits 16 bits and the result is exact:
// 298 = 256 + 42, 409 = 512 - 103, -208 = -256 + 48, 516 = 512 + 4, so for instance
// (298Y' + 409E + 128) >> 8 = Y' + 2E + ((42Y' - 103E + 128) >> 8).
struct Bgr16 {
  __m128i b, g, r;
};

// The multipliers of the split formula, one vector each.
struct Coefficients {
  __m128i c42, c103, c100, c48;
};

IMAGING_INLINE Coefficients LoadCoefficients() {
  return {OpaqueConstant(_mm_set1_epi16(42)), OpaqueConstant(_mm_set1_epi16(103)), OpaqueConstant(_mm_set1_epi16(100)),
          OpaqueConstant(_mm_set1_epi16(48))};
}

// The chroma terms of the split formula for lanes of D = U - 128 and E = V - 128.
struct ChromaTerms {
  __m128i e, e2, e103, gFine, d2, d4;
};

IMAGING_INLINE ChromaTerms MakeChromaTerms(__m128i d, __m128i e, const Coefficients& k) {
  return {e,
          _mm_add_epi16(e, e),
          _mm_mullo_epi16(e, k.c103),
          _mm_sub_epi16(_mm_mullo_epi16(e, k.c48), _mm_mullo_epi16(d, k.c100)),
          _mm_add_epi16(d, d),
          _mm_slli_epi16(d, 2)};
}

// Lanes of luma Y with the chroma terms of the same lanes.
IMAGING_INLINE Bgr16 ConvertLuma(__m128i y, const ChromaTerms& c, const Coefficients& k) {
  const __m128i luma = _mm_subs_epu16(y, _mm_set1_epi16(16));
  const __m128i luma42 = _mm_add_epi16(_mm_mullo_epi16(luma, k.c42), _mm_set1_epi16(128));
  Bgr16 out;
  out.r = _mm_add_epi16(_mm_add_epi16(luma, c.e2), _mm_srai_epi16(_mm_sub_epi16(luma42, c.e103), 8));
  out.g = _mm_add_epi16(_mm_sub_epi16(luma, c.e), _mm_srai_epi16(_mm_add_epi16(luma42, c.gFine), 8));
  out.b = _mm_add_epi16(_mm_add_epi16(luma, c.d2), _mm_srai_epi16(_mm_add_epi16(luma42, c.d4), 8));
  return out;
}

// The eight pixels (four macropixels) of a YUY2 vector, the chroma of a macropixel repeated for its two pixels.
IMAGING_INLINE Bgr16 ConvertEight(__m128i yuy2, const Coefficients& k) {
  const __m128i chroma = _mm_sub_epi16(_mm_srli_epi16(yuy2, 8), _mm_set1_epi16(128));  // D0 E0 D1 E1 ...
  const __m128i d = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i e = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  return ConvertLuma(_mm_and_si128(yuy2, _mm_set1_epi16(0x00FF)), MakeChromaTerms(d, e, k), k);
}

// Sixteen pixels as four vectors of B, G, R, A dwords, pixels 0..3, 4..7, 8..11 and 12..15.
IMAGING_INLINE void ConvertSixteen(const uint8_t* yuy2, __m128i alpha, const Coefficients& k, __m128i& px0,
                                   __m128i& px1, __m128i& px2, __m128i& px3) {
  const Bgr16 a = ConvertEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2)), k);
  const Bgr16 b = ConvertEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 16)), k);
  const __m128i b8 = _mm_packus_epi16(a.b, b.b);
  const __m128i g8 = _mm_packus_epi16(a.g, b.g);
  const __m128i r8 = _mm_packus_epi16(a.r, b.r);
  const __m128i bgLo = _mm_unpacklo_epi8(b8, g8);
  const __m128i bgHi = _mm_unpackhi_epi8(b8, g8);
  const __m128i raLo = _mm_unpacklo_epi8(r8, alpha);
  const __m128i raHi = _mm_unpackhi_epi8(r8, alpha);
  px0 = _mm_unpacklo_epi16(bgLo, raLo);
  px1 = _mm_unpackhi_epi16(bgLo, raLo);
  px2 = _mm_unpacklo_epi16(bgHi, raHi);
  px3 = _mm_unpackhi_epi16(bgHi, raHi);
}

// Eight macropixels as 16-bit B, G, R of their even and of their odd pixels, before clamping; the chroma terms are
// computed once per macropixel and shared by its two pixels.
struct EvenOddBgr16 {
  Bgr16 even, odd;
};

IMAGING_INLINE EvenOddBgr16 ConvertEightMacropixels(const uint8_t* yuy2, const Coefficients& k) {
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2));
  const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 16));
  // Each macropixel is one dword Y0 U Y1 V; its bytes taken apart into 16-bit lanes, one macropixel per lane.
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i y0 = _mm_packs_epi32(_mm_and_si128(x0, lowByte), _mm_and_si128(x1, lowByte));
  const __m128i y1 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x0, 16), lowByte),
                                     _mm_and_si128(_mm_srli_epi32(x1, 16), lowByte));
  const __m128i u = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x0, 8), lowByte),
                                    _mm_and_si128(_mm_srli_epi32(x1, 8), lowByte));
  const __m128i v = _mm_packs_epi32(_mm_srli_epi32(x0, 24), _mm_srli_epi32(x1, 24));
  const ChromaTerms c =
      MakeChromaTerms(_mm_sub_epi16(u, _mm_set1_epi16(128)), _mm_sub_epi16(v, _mm_set1_epi16(128)), k);
  return {ConvertLuma(y0, c, k), ConvertLuma(y1, c, k)};
}

// Two macropixels' six bytes each, held in the low six bytes of each qword (the other two zero), made into twelve
// contiguous bytes with zeros after them.
IMAGING_INLINE __m128i CompactPairs(__m128i pairs) {
  const __m128i firstSix = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nextSix = _mm_setr_epi8(0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
  return _mm_or_si128(_mm_and_si128(pairs, firstSix), _mm_and_si128(_mm_srli_si128(pairs, 2), nextSix));
}

// Sixteen pixels (eight macropixels) as 48 bytes B, G, R at out, in three 16-byte stores.
IMAGING_INLINE void ConvertSixteenToRgb24(const uint8_t* yuy2, uint8_t* out, const Coefficients& k) {
  const EvenOddBgr16 px = ConvertEightMacropixels(yuy2, k);
  // The six bytes of macropixel i are three 16-bit words: (B, G) of its even pixel, (R even, B odd), (G, R) odd.
  const __m128i p = _mm_packus_epi16(px.even.b, px.even.r);
  const __m128i q = _mm_packus_epi16(px.even.g, px.odd.b);
  const __m128i r = _mm_packus_epi16(px.odd.g, px.odd.r);
  const __m128i bg = _mm_unpacklo_epi8(p, q);
  const __m128i rb = _mm_unpackhi_epi8(p, q);
  const __m128i gr = _mm_unpacklo_epi8(r, _mm_srli_si128(r, 8));
  // Each macropixel's three words and a zero word in one qword; then twelve bytes (two macropixels) per vector.
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_unpacklo_epi16(bg, rb), second = _mm_unpackhi_epi16(bg, rb);
  const __m128i third = _mm_unpacklo_epi16(gr, zero), fourth = _mm_unpackhi_epi16(gr, zero);
  const __m128i a = CompactPairs(_mm_unpacklo_epi32(first, third));    // bytes 0..11
  const __m128i b = CompactPairs(_mm_unpackhi_epi32(first, third));    // bytes 12..23
  const __m128i c = CompactPairs(_mm_unpacklo_epi32(second, fourth));  // bytes 24..35
  const __m128i d = CompactPairs(_mm_unpackhi_epi32(second, fourth));  // bytes 36..47
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

}  // namespace

void Yuy2ToRgb24Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels) {
  ConvertRow_C<3>(yuy2, rgb, macropixels);
}

void Yuy2ToRgb32Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels) {
  ConvertRow_C<4>(yuy2, rgb, macropixels);
}

void Yuy2ToRgb32Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels) {
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  const Coefficients k = LoadCoefficients();
  int32_t m = 0;
  for (; m + 8 <= macropixels; m += 8) {
    __m128i px0, px1, px2, px3;
    ConvertSixteen(yuy2 + 4 * m, alpha, k, px0, px1, px2, px3);
    __m128i* out = reinterpret_cast<__m128i*>(rgb + 8 * m);
    _mm_storeu_si128(out, px0);
    _mm_storeu_si128(out + 1, px1);
    _mm_storeu_si128(out + 2, px2);
    _mm_storeu_si128(out + 3, px3);
  }
  if (m < macropixels) ConvertRow_C<4>(yuy2 + 4 * m, rgb + 8 * m, macropixels - m);
}

void Yuy2ToRgb24Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels) {
  const Coefficients k = LoadCoefficients();
  int32_t m = 0;
  for (; m + 8 <= macropixels; m += 8) ConvertSixteenToRgb24(yuy2 + 4 * m, rgb + 6 * m, k);
  if (m < macropixels) ConvertRow_C<3>(yuy2 + 4 * m, rgb + 6 * m, macropixels - m);
}

}  // namespace imaging
