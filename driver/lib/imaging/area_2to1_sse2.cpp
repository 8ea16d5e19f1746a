// SSE2 form of the 2:1 area kernel (and so of 3840 x 2160 to 1080p): 2 x 2 boxes, 16 output bytes per step.
#include <emmintrin.h>

#include "driver/lib/imaging/area_kernel.h"
#include "driver/lib/imaging/area_ratio_kernels.h"

namespace imaging {

void Scale2to1Frame_SSE2(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                         int32_t inputWidth, int32_t rowGroups) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i two = _mm_set1_epi16(2);
  // 8 source macropixels of two rows give 4 output macropixels.
  const int32_t blocks = inputWidth / 16;
  for (int32_t rg = 0; rg < rowGroups; ++rg) {
    const uint8_t* top = source + static_cast<int64_t>(2 * rg) * sourceRowBytes;
    const uint8_t* bottom = top + sourceRowBytes;
    uint8_t* out = destination + static_cast<int64_t>(rg) * pitch;
    for (int32_t k = 0; k < blocks; ++k) {
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 32 * k));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 32 * k + 16));
      const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 32 * k));
      const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 32 * k + 16));
      // Column sums of the two rows, luma and chroma apart.
      const __m128i luma0 = _mm_add_epi16(_mm_and_si128(a0, lowBytes), _mm_and_si128(b0, lowBytes));
      const __m128i luma1 = _mm_add_epi16(_mm_and_si128(a1, lowBytes), _mm_and_si128(b1, lowBytes));
      const __m128 chroma0 = _mm_castsi128_ps(_mm_add_epi16(_mm_srli_epi16(a0, 8), _mm_srli_epi16(b0, 8)));
      const __m128 chroma1 = _mm_castsi128_ps(_mm_add_epi16(_mm_srli_epi16(a1, 8), _mm_srli_epi16(b1, 8)));
      // Luma: neighbouring samples are the two halves of a dword. Chroma: (U, V) dwords of neighbouring
      // macropixels, the even and the odd ones.
      const __m128i luma = _mm_packs_epi32(_mm_madd_epi16(luma0, ones), _mm_madd_epi16(luma1, ones));
      const __m128i chroma = _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(chroma0, chroma1, _MM_SHUFFLE(2, 0, 2, 0))),
                                           _mm_castps_si128(_mm_shuffle_ps(chroma0, chroma1, _MM_SHUFFLE(3, 1, 3, 1))));
      const __m128i y = _mm_srli_epi16(_mm_add_epi16(luma, two), 2);
      const __m128i uv = _mm_srli_epi16(_mm_add_epi16(chroma, two), 2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm_or_si128(y, _mm_slli_epi16(uv, 8)));
    }
  }
  // The last 4, 8 or 12 pixels of a width that is not a multiple of 16, through the reference kernels.
  const int32_t tailPixels = inputWidth % 16;
  if (tailPixels == 0) return;
  const int32_t in = 32 * blocks, out = 16 * blocks;
  Scale2to1Luma(source + in, destination + out, sourceRowBytes, pitch, tailPixels / 2, rowGroups);
  Scale2to1Chroma(source + in + 1, destination + out + 1, sourceRowBytes, pitch, tailPixels / 4, rowGroups);
}

}  // namespace imaging
