// Reference and SSE2 rows of the picture adjustment.
#include "driver/lib/imaging/adjust_rows.h"

#include <emmintrin.h>

#include "driver/lib/imaging/simd_inline.h"

namespace imaging {

namespace {

uint8_t AdjustSample(int32_t sample, int32_t offset, int32_t gain) {
  // 64-bit so that any 32-bit gain and offset stay exact; C++ division truncates toward zero.
  const int64_t product = static_cast<int64_t>(gain) * (static_cast<int64_t>(sample) + offset - 128);
  const int64_t adjusted = product / 256 + 128;
  return static_cast<uint8_t>(adjusted < 0 ? 0 : (adjusted > 255 ? 255 : adjusted));
}

// The SSE2 row works on |v| = |sample - pivot| in bytes, pivot = 128 - offset for luma and 128 for chroma,
// so the pivot must be 1..255; |v| x gain / 256 must stay below 32768 for the signed pack.
constexpr int32_t kMaxSse2Gain = 32767;
constexpr int32_t kMaxSse2Offset = 127;

}  // namespace

void AdjustRow_C(uint8_t* pixels, size_t macropixels, const AdjustGains& gains) {
  for (size_t m = 0; m < macropixels; ++m) {
    uint8_t* p = pixels + 4 * m;
    p[0] = AdjustSample(p[0], gains.brightnessOffset, gains.contrastGain);
    p[1] = AdjustSample(p[1], 0, gains.saturationGain);
    p[2] = AdjustSample(p[2], gains.brightnessOffset, gains.contrastGain);
    p[3] = AdjustSample(p[3], 0, gains.saturationGain);
  }
}

bool AdjustRowFitsSSE2(const AdjustGains& gains) {
  return gains.contrastGain >= 0 && gains.contrastGain <= kMaxSse2Gain && gains.saturationGain >= 0 &&
         gains.saturationGain <= kMaxSse2Gain && gains.brightnessOffset >= -kMaxSse2Offset &&
         gains.brightnessOffset <= kMaxSse2Offset;
}

namespace {

// Sixteen bytes adjusted; `pivot` per byte, `gain` per 16-bit lane of the sample kind. The row is bound by its
// instruction count per 16 bytes rather than by any one port, so the sign is applied with one subtraction between
// two flips rather than by splitting T into a part to add and a part to subtract.
IMAGING_INLINE __m128i AdjustSixteen(__m128i x, __m128i pivot, __m128i gain, __m128i centre) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i below = _mm_subs_epu8(pivot, x);  // -v where v < 0
  const __m128i magnitude = _mm_or_si128(_mm_subs_epu8(x, pivot), below);
  // |v| x 256 in 16-bit lanes, so that the high half of the product is |v| x gain / 256, rounded down: the
  // truncation toward zero of the signed product. The pack saturates T to 255, past every clamp.
  const __m128i t = _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, magnitude), gain),
                                     _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, magnitude), gain));
  // up = 0xFF where v >= 0. Below the pivot: max(0, 128 - T). At or above it the same subtraction works on
  // complements, 255 - max(0, 127 - T) = min(255, 128 + T), and 128 ^ 0xFF = 127.
  const __m128i up = _mm_cmpeq_epi8(below, zero);
  return _mm_xor_si128(_mm_subs_epu8(_mm_xor_si128(centre, up), t), up);
}

// Macropixels per step of the main loop: four independent vectors, which share the loop's own instructions.
constexpr size_t kStepMacropixels = 16;

}  // namespace

void AdjustRow_SSE2(uint8_t* pixels, size_t macropixels, const AdjustGains& gains) {
  // Per byte: the pivot (luma 128 - offset, chroma 128); per 16-bit lane: the gain of that sample kind.
  const uint8_t lumaPivot = static_cast<uint8_t>(128 - gains.brightnessOffset);
  const __m128i pivot = _mm_set1_epi16(static_cast<short>(lumaPivot | (128 << 8)));
  const __m128i gain = _mm_set1_epi32(
      static_cast<int>((gains.contrastGain & 0xFFFF) | (static_cast<uint32_t>(gains.saturationGain) << 16)));
  const __m128i centre = _mm_set1_epi8(static_cast<char>(128));

  size_t m = 0;
  for (; m + kStepMacropixels <= macropixels; m += kStepMacropixels) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + 4 * m);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(at + k, AdjustSixteen(_mm_loadu_si128(at + k), pivot, gain, centre));
  }
  for (; m + 4 <= macropixels; m += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + 4 * m);
    _mm_storeu_si128(at, AdjustSixteen(_mm_loadu_si128(at), pivot, gain, centre));
  }
  if (m < macropixels) AdjustRow_C(pixels + 4 * m, macropixels - m, gains);
}

}  // namespace imaging
