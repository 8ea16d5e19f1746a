// AVX2 rows of the packed 4:2:0 transports; compiled with -mavx2, called only where the chooser allows. Each step
// writes sixteen pixels, one 32-byte store, from a 24-byte group pair: lane 0 builds pixels 0..7 from the pair's
// bytes 0..15 and lane 1 pixels 8..15 from its bytes 8..23, so that every byte a lane needs is in its own lane
// and one byte shuffle per source places it.
#include <immintrin.h>

#include "driver/lib/imaging/transport_rows.h"

#define IMAGING_AVX2_INLINE inline __attribute__((always_inline))

namespace imaging {

namespace {

constexpr int32_t kPairPixels = 16;
constexpr int32_t kPairBytes = 24;

// Bytes 0..15 of `p` in lane 0 and bytes `highOffset`..`highOffset` + 15 in lane 1.
template <int HighOffset>
IMAGING_AVX2_INLINE __m256i LoadLanes(const uint8_t* p) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + HighOffset), reinterpret_cast<const __m128i*>(p));
}

// Output macropixel m is Y 2m, U m, Y 2m + 1, V m. In lane 0, Y0..Y3 are group bytes 0..3 and Y4..Y7 bytes
// 8..11, U0..U3 and V0..V3 bytes 4..7; in lane 1 (bytes 8..23), Y8..Y11 are at 4..7, Y12..Y15 at 12..15 and
// U4..U7, V4..V7 at 8..11. -1 clears the byte, so the three shuffles combine with ORs.
struct Shuffles {
  __m256i luma, u, v;
};

IMAGING_AVX2_INLINE Shuffles PackedLumaShuffles() {
  return {_mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                           4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1),
          _mm256_setr_epi8(-1, 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1,  //
                           -1, 8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1),
          _mm256_setr_epi8(-1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7,  //
                           -1, -1, -1, 8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11)};
}

// Plain luma bytes 0..15 in both lanes: lane 0 takes Y0..Y7, lane 1 Y8..Y15.
IMAGING_AVX2_INLINE __m256i PlainLumaShuffle() {
  return _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1,  //
                          8, -1, 9, -1, 10, -1, 11, -1, 12, -1, 13, -1, 14, -1, 15, -1);
}

IMAGING_AVX2_INLINE void StoreSixteen(__m256i lumaLanes, __m256i lumaShuffle, const uint8_t* uPair,
                                      const uint8_t* vPair, const Shuffles& s, uint8_t* out) {
  const __m256i y = _mm256_shuffle_epi8(lumaLanes, lumaShuffle);
  const __m256i u = _mm256_shuffle_epi8(LoadLanes<8>(uPair), s.u);
  const __m256i v = _mm256_shuffle_epi8(LoadLanes<8>(vPair), s.v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_or_si256(y, u), v));
}

}  // namespace

void PackedLineToYuy2Row_AVX2(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                              int32_t width) {
  const Shuffles s = PackedLumaShuffles();
  int32_t x = 0;
  for (; x + kPairPixels <= width; x += kPairPixels) {
    const int32_t at = x / kPairPixels * kPairBytes;
    StoreSixteen(LoadLanes<8>(lumaLine + at), s.luma, uLine + at, vLine + at, s, out + 2 * x);
  }
  // A last group of eight pixels.
  if (x < width) {
    const int32_t at = x / kPairPixels * kPairBytes;
    PackedLineToYuy2Row_C(lumaLine + at, uLine + at, vLine + at, out + 2 * x, width - x);
  }
}

void LumaLineToYuy2Row_AVX2(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                            int32_t width) {
  const Shuffles s = PackedLumaShuffles();
  const __m256i lumaShuffle = PlainLumaShuffle();
  int32_t x = 0;
  for (; x + kPairPixels <= width; x += kPairPixels) {
    const int32_t at = x / kPairPixels * kPairBytes;
    const __m256i lumaLanes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)));
    StoreSixteen(lumaLanes, lumaShuffle, uLine + at, vLine + at, s, out + 2 * x);
  }
  if (x < width) {
    const int32_t at = x / kPairPixels * kPairBytes;
    LumaLineToYuy2Row_C(luma + x, uLine + at, vLine + at, out + 2 * x, width - x);
  }
}

}  // namespace imaging
