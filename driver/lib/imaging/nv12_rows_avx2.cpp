// AVX2 rows that split a YUY2 row into its luma bytes and its U, V pairs; compiled with -mavx2.
#include <immintrin.h>

#include "driver/lib/imaging/colour_rows.h"

namespace imaging {

namespace {

// As the SSE2 row, 32 output bytes a step; the pack works per lane, so the qwords come out in the order 0, 2, 1, 3.
template <int Phase>
void EveryOtherByte_AVX2(const uint8_t* yuy2, uint8_t* out, int32_t width) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  int32_t i = 0;
  for (; i + 32 <= width; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuy2 + 2 * i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuy2 + 2 * i + 32));
    if (Phase == 0) {
      a = _mm256_and_si256(a, lowBytes);
      b = _mm256_and_si256(b, lowBytes);
    } else {
      a = _mm256_srli_epi16(a, 8);
      b = _mm256_srli_epi16(b, 8);
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  if (i == width) return;
  if (Phase == 0) {
    Yuy2LumaRow_SSE2(yuy2 + 2 * i, out + i, width - i);
  } else {
    Yuy2ChromaRow_SSE2(yuy2 + 2 * i, out + i, width - i);
  }
}

}  // namespace

void Yuy2LumaRow_AVX2(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_AVX2<0>(yuy2, out, width); }

void Yuy2ChromaRow_AVX2(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_AVX2<1>(yuy2, out, width); }

}  // namespace imaging
