// Reference and SSE2 rows that split a YUY2 row into its luma bytes and its U, V pairs.
#include <emmintrin.h>

#include "driver/lib/imaging/colour_rows.h"

namespace imaging {

namespace {

void EveryOtherByte_C(const uint8_t* from, uint8_t* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = from[2 * i];
}

// `phase` 0 keeps the even bytes of the row, 1 the odd ones; reads stay within the row's 2 x width bytes.
template <int Phase>
void EveryOtherByte_SSE2(const uint8_t* yuy2, uint8_t* out, int32_t width) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  int32_t i = 0;
  for (; i + 16 <= width; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 2 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 2 * i + 16));
    if (Phase == 0) {
      a = _mm_and_si128(a, lowBytes);
      b = _mm_and_si128(b, lowBytes);
    } else {
      a = _mm_srli_epi16(a, 8);
      b = _mm_srli_epi16(b, 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
  EveryOtherByte_C(yuy2 + 2 * i + Phase, out + i, width - i);
}

}  // namespace

void Yuy2LumaRow_C(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_C(yuy2, out, width); }

void Yuy2ChromaRow_C(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_C(yuy2 + 1, out, width); }

void Yuy2LumaRow_SSE2(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_SSE2<0>(yuy2, out, width); }

void Yuy2ChromaRow_SSE2(const uint8_t* yuy2, uint8_t* out, int32_t width) { EveryOtherByte_SSE2<1>(yuy2, out, width); }

}  // namespace imaging
