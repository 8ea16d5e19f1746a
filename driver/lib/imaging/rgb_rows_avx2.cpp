// AVX2 rows of the YUY2 to RGB24 and RGB32 conversion; compiled with -mavx2, called only where the chooser allows.
// Each 128-bit lane evaluates exactly the sums of the SSE2 rows (rgb_rows.cpp) on eight macropixels of a block of
// sixteen, because the packs and unpacks stay in lanes: lane 0 takes the pairs of macropixels 0, 1, 4, 5, 8, 9,
// 12, 13 and lane 1 the pairs 2, 3, 6, 7, 10, 11, 14, 15, so that each output vector holds four adjacent ones.
#include <immintrin.h>
#include <string.h>

#include "driver/lib/imaging/colour_rows.h"

#define IMAGING_AVX2_INLINE inline __attribute__((always_inline))

namespace imaging {

namespace {

// As OpaqueConstant in simd_inline.h: keeps the 16-bit multiplies by constants as multiplies.
IMAGING_AVX2_INLINE __m256i Opaque(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The luma multiplier, and the chroma ones as byte pairs (of D, of E) for the multiply-adds below.
struct Multipliers {
  __m256i c149, d2, g, r;
};

IMAGING_AVX2_INLINE __m256i BytePair(int ofD, int ofE) { return _mm256_set1_epi16(static_cast<short>(ofD | ofE << 8)); }

IMAGING_AVX2_INLINE Multipliers LoadMultipliers() {
  return {Opaque(_mm256_set1_epi16(149)), BytePair(2, 0), BytePair(50, 104), BytePair(0, 204)};
}

// 2D, 2D + 64, 64 - 50D - 104E and 204E + V / 2, one macropixel per 16-bit lane (see rgb_rows.cpp), from its
// U, V byte pair. D and E are those bytes less 128, as signed bytes; each term is one multiply-add of them by
// unsigned byte multipliers, whose sums (at most 154 x 128 in size) never reach the saturation of the instruction.
struct ChromaTerms {
  __m256i d2, b, g, r;
};

IMAGING_AVX2_INLINE ChromaTerms MakeChromaTerms(__m256i chroma, const Multipliers& k) {
  const __m256i c64 = _mm256_set1_epi16(64);
  const __m256i de = _mm256_xor_si256(chroma, _mm256_set1_epi8(static_cast<char>(0x80)));
  const __m256i d2 = _mm256_maddubs_epi16(k.d2, de);
  return {d2, _mm256_add_epi16(d2, c64), _mm256_sub_epi16(c64, _mm256_maddubs_epi16(k.g, de)),
          _mm256_add_epi16(_mm256_maddubs_epi16(k.r, de), _mm256_srli_epi16(chroma, 9))};
}

struct Bgr16 {
  __m256i b, g, r;
};

IMAGING_AVX2_INLINE Bgr16 ConvertLuma(__m256i luma, const ChromaTerms& c, const Multipliers& k) {
  const __m256i ys = _mm256_sub_epi16(_mm256_mullo_epi16(luma, k.c149), _mm256_set1_epi16(16384));
  return {_mm256_add_epi16(c.d2, _mm256_srai_epi16(_mm256_add_epi16(ys, c.b), 7)),
          _mm256_srai_epi16(_mm256_adds_epi16(ys, c.g), 7), _mm256_srai_epi16(_mm256_adds_epi16(ys, c.r), 7)};
}

// Per lane: the even pixels of its eight macropixels in the low eight bytes, the odd pixels in the high eight.
struct EvenOddBgr8 {
  __m256i b, g, r;
};

// Eight macropixels, four pairs of them in qwords 0..3, as pairs 0, 2 in lane 0 and pairs 1, 3 in lane 1.
IMAGING_AVX2_INLINE __m256i LoadAlternatePairs(const uint8_t* yuy2) {
  return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuy2)), 0xD8);
}

IMAGING_AVX2_INLINE EvenOddBgr8 ConvertSixteenMacropixels(const uint8_t* yuy2, const Multipliers& k) {
  const __m256i x0 = LoadAlternatePairs(yuy2), x1 = LoadAlternatePairs(yuy2 + 32);
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  const __m256i luma = _mm256_subs_epu8(
      _mm256_packus_epi16(_mm256_and_si256(x0, lowBytes), _mm256_and_si256(x1, lowBytes)), _mm256_set1_epi8(16));
  const __m256i chroma = _mm256_packus_epi16(_mm256_srli_epi16(x0, 8), _mm256_srli_epi16(x1, 8));
  const ChromaTerms c = MakeChromaTerms(chroma, k);
  const Bgr16 even = ConvertLuma(_mm256_and_si256(luma, lowBytes), c, k);
  const Bgr16 odd = ConvertLuma(_mm256_srli_epi16(luma, 8), c, k);
  const __m256i topBit = _mm256_set1_epi8(static_cast<char>(0x80));
  return {_mm256_xor_si256(_mm256_packs_epi16(even.b, odd.b), topBit),
          _mm256_xor_si256(_mm256_packs_epi16(even.g, odd.g), topBit),
          _mm256_xor_si256(_mm256_packs_epi16(even.r, odd.r), topBit)};
}

// Thirty-two pixels as four 32-byte stores of B, G, R and the fourth byte (`alpha`, in every byte). Per lane, as
// in the SSE2 row, each of the four vectors holds two macropixels: 4j, 4j + 1 in lane 0 and 4j + 2, 4j + 3 in
// lane 1, so vector j is output pixels 8j..8j + 7. (Stored one by one: an array of vectors goes through the stack.)
IMAGING_AVX2_INLINE void ConvertThirtyTwoToRgb32(const uint8_t* yuy2, uint8_t* out, const Multipliers& k,
                                                 __m256i alpha) {
  const EvenOddBgr8 px = ConvertSixteenMacropixels(yuy2, k);
  const __m256i bgEven = _mm256_unpacklo_epi8(px.b, px.g), bgOdd = _mm256_unpackhi_epi8(px.b, px.g);
  const __m256i raEven = _mm256_unpacklo_epi8(px.r, alpha), raOdd = _mm256_unpackhi_epi8(px.r, alpha);
  const __m256i even0 = _mm256_unpacklo_epi16(bgEven, raEven), even1 = _mm256_unpackhi_epi16(bgEven, raEven);
  const __m256i odd0 = _mm256_unpacklo_epi16(bgOdd, raOdd), odd1 = _mm256_unpackhi_epi16(bgOdd, raOdd);
  __m256i* o = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(o, _mm256_unpacklo_epi32(even0, odd0));
  _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi32(even0, odd0));
  _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi32(even1, odd1));
  _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi32(even1, odd1));
}

// Four macropixels of B, G, R: two in the first twelve bytes of each lane, stored sixteen wide each.
IMAGING_AVX2_INLINE void StoreRgb24Pair(uint8_t* out, __m256i pair) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pair));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(pair, 1));
}

// Thirty-two pixels as 96 bytes B, G, R: per lane, each pair of macropixels is gathered into its first twelve
// bytes and stored sixteen wide; the four spare bytes are the next pair's and are written again by its store, in
// address order. So 100 bytes at out must be writable.
IMAGING_AVX2_INLINE void ConvertThirtyTwoToRgb24(const uint8_t* yuy2, uint8_t* out, const Multipliers& k) {
  const EvenOddBgr8 px = ConvertSixteenMacropixels(yuy2, k);
  // The words (B, G) of the even pixel, (R even, B odd) and (G, R) of the odd pixel, as in the SSE2 row.
  const __m256i bg = _mm256_unpacklo_epi8(px.b, px.g);
  const __m256i rb = _mm256_unpacklo_epi8(px.r, _mm256_srli_si256(px.b, 8));
  const __m256i gr = _mm256_unpackhi_epi8(px.g, px.r);
  const __m256i first03 = _mm256_unpacklo_epi16(bg, rb), first47 = _mm256_unpackhi_epi16(bg, rb);
  const __m256i last03 = _mm256_unpacklo_epi16(gr, gr), last47 = _mm256_unpackhi_epi16(gr, gr);
  // Each qword starts with a macropixel's six bytes; the shuffle closes the gap between the two of a lane.
  const __m256i gather =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13,
                       -1, -1, -1, -1);
  StoreRgb24Pair(out, _mm256_shuffle_epi8(_mm256_unpacklo_epi32(first03, last03), gather));
  StoreRgb24Pair(out + 24, _mm256_shuffle_epi8(_mm256_unpackhi_epi32(first03, last03), gather));
  StoreRgb24Pair(out + 48, _mm256_shuffle_epi8(_mm256_unpacklo_epi32(first47, last47), gather));
  StoreRgb24Pair(out + 72, _mm256_shuffle_epi8(_mm256_unpackhi_epi32(first47, last47), gather));
}

}  // namespace

void Yuy2ToRgb32Row_AVX2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte) {
  const Multipliers k = LoadMultipliers();
  const __m256i alpha = _mm256_set1_epi8(static_cast<char>(fourthByte));
  int32_t m = 0;
  for (; m + 16 <= macropixels; m += 16) ConvertThirtyTwoToRgb32(yuy2 + 4 * m, rgb + 8 * m, k, alpha);
  // The SSE2 row takes the last fifteen or fewer, with its own C tail.
  if (m < macropixels) Yuy2ToRgb32Row_SSE2(yuy2 + 4 * m, rgb + 8 * m, macropixels - m, fourthByte);
}

void Yuy2ToRgb24Row_AVX2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte) {
  const Multipliers k = LoadMultipliers();
  int32_t m = 0;
  // While a macropixel (six bytes) follows the block, the block's four spare bytes land on it.
  for (; m + 16 < macropixels; m += 16) ConvertThirtyTwoToRgb24(yuy2 + 4 * m, rgb + 6 * m, k);
  if (m + 16 == macropixels) {
    uint8_t block[100];
    ConvertThirtyTwoToRgb24(yuy2 + 4 * m, block, k);
    memcpy(rgb + 6 * m, block, 96);
  } else if (m < macropixels) {
    Yuy2ToRgb24Row_SSE2(yuy2 + 4 * m, rgb + 6 * m, macropixels - m, fourthByte);
  }
}

}  // namespace imaging
