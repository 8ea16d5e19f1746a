// AVX2 row of the picture adjustment; compiled with -mavx2, called only where the chooser allows. Every step is
// the SSE2 row's (adjust_rows.cpp) on twice the bytes: the unpacks and the pack stay within each 128-bit lane, so
// each lane computes exactly what the SSE2 row computes on its sixteen bytes.
#include <immintrin.h>

#include "driver/lib/imaging/adjust_rows.h"

#define IMAGING_AVX2_INLINE inline __attribute__((always_inline))

namespace imaging {

namespace {

// Thirty-two bytes adjusted: |v| = |x - pivot| scaled by the gain of its sample kind, then applied on the side of
// the pivot it came from, as in AdjustSixteen.
IMAGING_AVX2_INLINE __m256i AdjustThirtyTwo(__m256i x, __m256i pivot, __m256i gain, __m256i centre) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i below = _mm256_subs_epu8(pivot, x);
  const __m256i magnitude = _mm256_or_si256(_mm256_subs_epu8(x, pivot), below);
  const __m256i t = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, magnitude), gain),
                                        _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, magnitude), gain));
  const __m256i up = _mm256_cmpeq_epi8(below, zero);
  return _mm256_xor_si256(_mm256_subs_epu8(_mm256_xor_si256(centre, up), t), up);
}

// Macropixels per step of the main loop: four independent vectors.
constexpr size_t kStepMacropixels = 32;

}  // namespace

void AdjustRow_AVX2(uint8_t* pixels, size_t macropixels, const AdjustGains& gains) {
  const uint8_t lumaPivot = static_cast<uint8_t>(128 - gains.brightnessOffset);
  const __m256i pivot = _mm256_set1_epi16(static_cast<short>(lumaPivot | (128 << 8)));
  const __m256i gain = _mm256_set1_epi32(
      static_cast<int>((gains.contrastGain & 0xFFFF) | (static_cast<uint32_t>(gains.saturationGain) << 16)));
  const __m256i centre = _mm256_set1_epi8(static_cast<char>(128));

  size_t m = 0;
  for (; m + kStepMacropixels <= macropixels; m += kStepMacropixels) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + 4 * m);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      _mm256_storeu_si256(at + k, AdjustThirtyTwo(_mm256_loadu_si256(at + k), pivot, gain, centre));
    }
  }
  for (; m + 8 <= macropixels; m += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + 4 * m);
    _mm256_storeu_si256(at, AdjustThirtyTwo(_mm256_loadu_si256(at), pivot, gain, centre));
  }
  // The SSE2 row takes the last seven or fewer, with its own C tail.
  if (m < macropixels) AdjustRow_SSE2(pixels + 4 * m, macropixels - m, gains);
}

}  // namespace imaging
