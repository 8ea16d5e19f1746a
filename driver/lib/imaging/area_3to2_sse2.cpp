// SSE2 form of the 3:2 area kernel: blocks of 12 source macropixels reduced in registers, both output rows at once.
#include <emmintrin.h>

#include "driver/lib/imaging/area_kernel.h"
#include "driver/lib/imaging/area_ratio_kernels.h"
#include "driver/lib/imaging/simd_inline.h"

namespace imaging {

namespace {

// 3:2 weighs samples (2, 1, 0) and (0, 1, 2) along each axis: 9 in all, so (sum + 4) / 9, which is exact as
// mulhi(sum + 4, 7282) for every sum up to 9 x 255 + 4.
constexpr int kBlockMacropixels = 12;  // 48 source bytes, 8 output macropixels

IMAGING_INLINE __m128 AsFloats(__m128i v) { return _mm_castsi128_ps(v); }
IMAGING_INLINE __m128i AsInts(__m128 v) { return _mm_castps_si128(v); }

// Luma of a block, one output row: 24 vertical sums in a, b, c give 16 outputs (2 y[3t] + y[3t + 1] and
// y[3t + 1] + 2 y[3t + 2]), as two vectors of eight 16-bit sums. Pairs of samples at even offsets are the dwords
// of a, b, c; those at odd offsets the dwords of the same lanes moved down by one sample.
IMAGING_INLINE void LumaBlock(__m128i a, __m128i b, __m128i c, __m128i& first, __m128i& second) {
  const __m128i sa = _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14));
  const __m128i sb = _mm_or_si128(_mm_srli_si128(b, 2), _mm_slli_si128(c, 14));
  const __m128i sc = _mm_srli_si128(c, 2);
  const __m128i w2112 = _mm_set_epi16(1, 2, 2, 1, 2, 1, 1, 2);  // pairs weighted (2, 1), (1, 2), (1, 2), (2, 1)
  const __m128i w2121 = _mm_set_epi16(2, 1, 1, 2, 2, 1, 1, 2);  // (2, 1), (1, 2), (2, 1), (1, 2)
  // Outputs 0..3: a0 (2,1), sa0 (1,2), sa1 (2,1), a2 (1,2), gathered as a0 a2 sa0 sa1 and put back in order.
  const __m128i o0 = _mm_shuffle_epi32(
      _mm_madd_epi16(AsInts(_mm_shuffle_ps(AsFloats(a), AsFloats(sa), _MM_SHUFFLE(1, 0, 2, 0))), w2112),
      _MM_SHUFFLE(1, 3, 2, 0));
  // Outputs 4..7: a3, sa3, sb0, b1.
  const __m128 a3sa3 = _mm_shuffle_ps(AsFloats(a), AsFloats(sa), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 sb0b1 = _mm_shuffle_ps(AsFloats(sb), AsFloats(b), _MM_SHUFFLE(1, 1, 0, 0));
  const __m128i o1 = _mm_madd_epi16(AsInts(_mm_shuffle_ps(a3sa3, sb0b1, _MM_SHUFFLE(2, 0, 2, 0))), w2121);
  // Outputs 8..11: b2, sb2, sb3, c0.
  const __m128 b2sb23 = _mm_shuffle_ps(AsFloats(b), AsFloats(sb), _MM_SHUFFLE(3, 2, 2, 2));
  const __m128 sb3c0 = _mm_shuffle_ps(AsFloats(sb), AsFloats(c), _MM_SHUFFLE(0, 0, 3, 3));
  const __m128i o2 = _mm_madd_epi16(AsInts(_mm_shuffle_ps(b2sb23, sb3c0, _MM_SHUFFLE(2, 0, 2, 0))), w2121);
  // Outputs 12..15: c1 (2,1), sc1 (1,2), sc2 (2,1), c3 (1,2), gathered as c1 c3 sc1 sc2.
  const __m128i o3 = _mm_shuffle_epi32(
      _mm_madd_epi16(AsInts(_mm_shuffle_ps(AsFloats(c), AsFloats(sc), _MM_SHUFFLE(2, 1, 3, 1))), w2112),
      _MM_SHUFFLE(1, 3, 2, 0));
  first = _mm_packs_epi32(o0, o1);
  second = _mm_packs_epi32(o2, o3);
}

// Chroma of a block, one output row: 12 (U, V) dword pairs d0..d11 in a, b, c give 8 output pairs:
// 2 d[3t] + d[3t + 1] and d[3t + 1] + 2 d[3t + 2], as two vectors U V U V ... of 16-bit sums.
IMAGING_INLINE void ChromaBlock(__m128i a, __m128i b, __m128i c, __m128i& first, __m128i& second) {
  const __m128 fa = AsFloats(a), fb = AsFloats(b), fc = AsFloats(c);
  // p = d0 d3 d6 d9, q = d1 d4 d7 d10, r = d2 d5 d8 d11.
  const __m128i p =
      AsInts(_mm_shuffle_ps(fa, _mm_shuffle_ps(fb, fc, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0)));
  const __m128i q = AsInts(_mm_shuffle_ps(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(0, 0, 1, 1)),
                                          _mm_shuffle_ps(fb, fc, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i r = AsInts(_mm_shuffle_ps(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(1, 1, 2, 2)),
                                          _mm_shuffle_ps(fc, fc, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i even = _mm_add_epi16(_mm_add_epi16(p, p), q);
  const __m128i odd = _mm_add_epi16(q, _mm_add_epi16(r, r));
  first = _mm_unpacklo_epi32(even, odd);
  second = _mm_unpackhi_epi32(even, odd);
}

IMAGING_INLINE __m128i Average9(__m128i sums) {
  return _mm_mulhi_epu16(_mm_add_epi16(sums, _mm_set1_epi16(4)), _mm_set1_epi16(7282));
}

// One output row of a block from its vertical sums: luma in la, lb, lc, chroma in ca, cb, cc.
IMAGING_INLINE void StoreBlock(__m128i la, __m128i lb, __m128i lc, __m128i ca, __m128i cb, __m128i cc, uint8_t* out) {
  __m128i luma0, luma1, chroma0, chroma1;
  LumaBlock(la, lb, lc, luma0, luma1);
  ChromaBlock(ca, cb, cc, chroma0, chroma1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(Average9(luma0), _mm_slli_epi16(Average9(chroma0), 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                   _mm_or_si128(Average9(luma1), _mm_slli_epi16(Average9(chroma1), 8)));
}

// Three source rows of one block split into luma and chroma sums: row 1 counts once, the outer row twice.
struct Split {
  __m128i luma[3], chroma[3];
};

IMAGING_INLINE Split LoadRow(const uint8_t* row) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  Split s;
  for (int k = 0; k < 3; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * k));
    s.luma[k] = _mm_and_si128(x, lowBytes);
    s.chroma[k] = _mm_srli_epi16(x, 8);
  }
  return s;
}

}  // namespace

void Scale3to2Frame_SSE2(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                         int32_t inputWidth, int32_t rowGroups) {
  const int32_t macropixels = inputWidth / 2;
  const int32_t blocks = macropixels / kBlockMacropixels;
  for (int32_t rg = 0; rg < rowGroups; ++rg) {
    const uint8_t* r0 = source + static_cast<int64_t>(3 * rg) * sourceRowBytes;
    const uint8_t* r1 = r0 + sourceRowBytes;
    const uint8_t* r2 = r1 + sourceRowBytes;
    uint8_t* out0 = destination + static_cast<int64_t>(2 * rg) * pitch;
    uint8_t* out1 = out0 + pitch;
    for (int32_t k = 0; k < blocks; ++k) {
      const int32_t in = 48 * k, out = 32 * k;
      const Split top = LoadRow(r0 + in), middle = LoadRow(r1 + in), bottom = LoadRow(r2 + in);
      __m128i l0[3], c0[3], l1[3], c1[3];
      for (int j = 0; j < 3; ++j) {
        l0[j] = _mm_add_epi16(_mm_add_epi16(top.luma[j], top.luma[j]), middle.luma[j]);
        c0[j] = _mm_add_epi16(_mm_add_epi16(top.chroma[j], top.chroma[j]), middle.chroma[j]);
        l1[j] = _mm_add_epi16(_mm_add_epi16(bottom.luma[j], bottom.luma[j]), middle.luma[j]);
        c1[j] = _mm_add_epi16(_mm_add_epi16(bottom.chroma[j], bottom.chroma[j]), middle.chroma[j]);
      }
      StoreBlock(l0[0], l0[1], l0[2], c0[0], c0[1], c0[2], out0 + out);
      StoreBlock(l1[0], l1[1], l1[2], c1[0], c1[1], c1[2], out1 + out);
    }
  }
  // The columns after the last whole block (3, 6 or 9 macropixels) through the reference kernels.
  const int32_t tail = macropixels - blocks * kBlockMacropixels;
  if (tail == 0) return;
  const int32_t in = 4 * blocks * kBlockMacropixels, out = in * 2 / 3;
  Scale3to2Luma(source + in, destination + out, sourceRowBytes, pitch, 2 * tail / 3, rowGroups);
  Scale3to2Chroma(source + in + 1, destination + out + 1, sourceRowBytes, pitch, tail / 3, rowGroups);
  Scale3to2Chroma(source + in + 3, destination + out + 3, sourceRowBytes, pitch, tail / 3, rowGroups);
}

}  // namespace imaging
