// SSE2 form of the area kernels: luma and chroma of a whole frame in one pass, in chunks that stay in L1, for the
// fixed ratios and for any general reduction whose periods are short.
#include <emmintrin.h>
#include <string.h>

#include "driver/core/imaging/area_kernel.h"
#include "driver/core/imaging/simd_inline.h"

namespace imaging {

namespace {

// q = mulhi(n, magic) >> shift equals n / d for every n up to maxN; found by search and checked for every n.
struct SmallDivider {
  uint16_t magic;
  int shift;
};

constexpr bool DividesExactly(uint32_t d, uint32_t maxN, uint32_t magic, int shift) {
  for (uint32_t n = 0; n <= maxN; ++n) {
    if (((n * magic) >> (16 + shift)) != n / d) return false;
  }
  return true;
}

constexpr SmallDivider MakeSmallDivider(uint32_t d, uint32_t maxN) {
  for (int shift = 0; shift < 16; ++shift) {
    const uint32_t magic = ((1u << (16 + shift)) + d - 1) / d;
    if (magic > 0xFFFF) break;
    if (DividesExactly(d, maxN, magic, shift)) return {static_cast<uint16_t>(magic), shift};
  }
  return {0, -1};
}

constexpr int32_t Gcd(int32_t a, int32_t b) { return b == 0 ? a : Gcd(b, a % b); }

// Limits of one pass, which keeps its chunk on the stack (under 3 KB): at most 128 macropixels and 128 outputs of
// each chroma component per chunk; a period of outputs in groups of 4 repeats within 60 outputs (4 x 15).
constexpr int32_t kMaxChunkMacropixels = 128;
constexpr int32_t kMaxChunkChromaOutputs = 128;
constexpr int32_t kMaxPattern = 60;
constexpr int32_t kSlack = 8;  // a gather may read past the last sample it weighs
// Every sum of an output, up to 255 x the total weight, must fit a signed 16-bit lane.
constexpr uint32_t kMaxDivisor = 128;

// Everything a pass needs to know of its kernel, at compile time for the fixed ratios or at run time.
struct Shape {
  AreaAxis across;
  AreaAxis down;
  uint32_t divisor;  // total weight: across.in x down.in
  SmallDivider divide;
  int32_t chunkPeriods;  // across periods per chunk, at least 64 macropixels
  int32_t pattern;       // outputs after which the tap offsets and weights of groups of 4 repeat: lcm(out, 4)
  bool pairTaps;         // no output has more than two taps across
  bool valid;
};

constexpr Shape MakeShape(int32_t inX, int32_t outX, int32_t inY, int32_t outY) {
  Shape s{};
  if (!AreaAxisFits(inX, outX) || !AreaAxisFits(inY, outY) ||
      static_cast<uint32_t>(inX) * static_cast<uint32_t>(inY) > kMaxDivisor) {
    return s;
  }
  s.across = MakeAreaAxis(inX, outX);
  s.down = MakeAreaAxis(inY, outY);
  s.divisor = static_cast<uint32_t>(inX * inY);
  s.divide = MakeSmallDivider(s.divisor, 255 * s.divisor + s.divisor / 2);
  // Chunks of whole vectors: outputs in fours (periods a multiple of 4 / gcd(out, 4)) and macropixels in fours
  // (a multiple of 4 / gcd(in, 4)).
  const int32_t outputStep = 4 / Gcd(outX, 4), macropixelStep = 4 / Gcd(inX, 4);
  const int32_t step = outputStep * macropixelStep / Gcd(outputStep, macropixelStep);
  const int32_t least = (64 + inX - 1) / inX;
  s.chunkPeriods = (least + step - 1) / step * step;
  s.pattern = outX * 4 / Gcd(outX, 4);
  s.pairTaps = true;
  for (int32_t k = 0; k < outX; ++k) s.pairTaps = s.pairTaps && s.across.taps[k] <= 2;
  s.valid = s.divide.shift >= 0 && inX * s.chunkPeriods <= kMaxChunkMacropixels &&
            outX * s.chunkPeriods <= kMaxChunkChromaOutputs && s.pattern <= kMaxPattern;
  return s;
}

uint32_t Load32(const uint16_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

template <bool PairTaps>
class KernelPass {
 public:
  static constexpr int kTapsGathered = PairTaps ? 2 : 4;

  explicit KernelPass(const Shape& shape) : s_(shape) {
    memset(luma_, 0, sizeof luma_);
    memset(u_, 0, sizeof u_);
    memset(v_, 0, sizeof v_);
    // Output o: period o / out, phase o % out. Within a pattern of outputs the offsets are relative to its start.
    for (int32_t o = 0; o < s_.pattern; ++o) {
      const int32_t phase = o % s_.across.out;
      tapOffset_[o] = static_cast<uint16_t>((o / s_.across.out) * s_.across.in + s_.across.first[phase]);
      for (int32_t t = 0; t < kTapsGathered; ++t) {
        weights_[o][t] = static_cast<int16_t>(t < s_.across.taps[phase] ? s_.across.weight[phase][t] : 0);
      }
    }
    patternSamples_ = s_.pattern / s_.across.out * s_.across.in;
  }

  void Run(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch, int32_t inputWidth,
           int32_t rowGroups) {
    const int32_t macropixels = inputWidth / 2;
    const int32_t chunk = s_.across.in * s_.chunkPeriods;
    for (int32_t rg = 0; rg < rowGroups; ++rg) {
      for (int32_t ky = 0; ky < s_.down.out; ++ky) {
        const uint8_t* first = source + (static_cast<int64_t>(rg) * s_.down.in + s_.down.first[ky]) * sourceRowBytes;
        uint8_t* out = destination + (static_cast<int64_t>(rg) * s_.down.out + ky) * pitch;
        for (int32_t m = 0; m < macropixels; m += chunk) {
          const int32_t count = macropixels - m < chunk ? macropixels - m : chunk;
          SumDown(first + 4 * m, sourceRowBytes, ky, count);
          const int32_t outputs = count / s_.across.in * s_.across.out;
          Across(luma_, 2 * outputs, lumaOut_);
          Across(u_, outputs, uOut_);
          Across(v_, outputs, vOut_);
          Store(out + 4 * (m / s_.across.in * s_.across.out), outputs);
        }
      }
    }
  }

 private:
  // The vertical weights of output row ky applied to `count` macropixels: luma into luma_, U and V into u_, v_.
  void SumDown(const uint8_t* row, int32_t sourceRowBytes, int32_t ky, int32_t count) {
    switch (s_.down.taps[ky]) {
      case 1:
        return SumDownTaps<1>(row, sourceRowBytes, ky, count);
      case 2:
        return SumDownTaps<2>(row, sourceRowBytes, ky, count);
      case 3:
        return SumDownTaps<3>(row, sourceRowBytes, ky, count);
      default:
        return SumDownTaps<4>(row, sourceRowBytes, ky, count);
    }
  }

  template <int Taps>
  void SumDownTaps(const uint8_t* row, int32_t sourceRowBytes, int32_t ky, int32_t count) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i lowWords = _mm_set1_epi32(0x0000FFFF);
    __m128i weight[Taps];
    for (int t = 0; t < Taps; ++t) weight[t] = _mm_set1_epi16(s_.down.weight[ky][t]);
    int32_t m = 0;
    for (; m + 4 <= count; m += 4) {
      __m128i luma = _mm_setzero_si128();
      __m128i chroma = _mm_setzero_si128();
      for (int t = 0; t < Taps; ++t) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + t * sourceRowBytes + 4 * m));
        luma = _mm_add_epi16(luma, _mm_mullo_epi16(_mm_and_si128(x, lowBytes), weight[t]));
        chroma = _mm_add_epi16(chroma, _mm_mullo_epi16(_mm_srli_epi16(x, 8), weight[t]));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_ + 2 * m), luma);
      // chroma holds U0 V0 U1 V1 ...; the sums fit 15 bits, so the signed pack keeps them.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(u_ + m), _mm_packs_epi32(_mm_and_si128(chroma, lowWords), chroma));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(v_ + m), _mm_packs_epi32(_mm_srli_epi32(chroma, 16), chroma));
    }
    for (; m < count; ++m) {
      uint32_t sums[4] = {0, 0, 0, 0};
      for (int t = 0; t < Taps; ++t) {
        const uint8_t* p = row + t * sourceRowBytes + 4 * m;
        for (int b = 0; b < 4; ++b) sums[b] += s_.down.weight[ky][t] * p[b];
      }
      luma_[2 * m] = static_cast<uint16_t>(sums[0]);
      u_[m] = static_cast<uint16_t>(sums[1]);
      luma_[2 * m + 1] = static_cast<uint16_t>(sums[2]);
      v_[m] = static_cast<uint16_t>(sums[3]);
    }
  }

  // Four outputs from `samples` (the start of their pattern) at pattern index p, as 32-bit weighted sums.
  IMAGING_INLINE __m128i FourOutputs(const uint16_t* samples, int32_t p) const {
    if constexpr (PairTaps) {
      // Each output's two taps are one dword; the four dwords against the four outputs' weight pairs.
      const __m128i d0 = _mm_cvtsi32_si128(static_cast<int>(Load32(samples + tapOffset_[p])));
      const __m128i d1 = _mm_cvtsi32_si128(static_cast<int>(Load32(samples + tapOffset_[p + 1])));
      const __m128i d2 = _mm_cvtsi32_si128(static_cast<int>(Load32(samples + tapOffset_[p + 2])));
      const __m128i d3 = _mm_cvtsi32_si128(static_cast<int>(Load32(samples + tapOffset_[p + 3])));
      const __m128i taps = _mm_unpacklo_epi64(_mm_unpacklo_epi32(d0, d1), _mm_unpacklo_epi32(d2, d3));
      return _mm_madd_epi16(taps, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_[p])));
    } else {
      const __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + tapOffset_[p]));
      const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + tapOffset_[p + 1]));
      const __m128i q2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + tapOffset_[p + 2]));
      const __m128i q3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + tapOffset_[p + 3]));
      const __m128i w01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_[p]));
      const __m128i w23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_[p + 2]));
      const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi64(q0, q1), w01));
      const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi64(q2, q3), w23));
      return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                           _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
    }
  }

  // `outputs` area averages of one sample kind, rounded, as 16-bit values (computed in whole vectors of 4).
  void Across(const uint16_t* samples, int32_t outputs, uint16_t* results) const {
    const __m128i half = _mm_set1_epi16(static_cast<short>(s_.divisor / 2));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(s_.divide.magic));
    const __m128i shift = _mm_cvtsi32_si128(s_.divide.shift);
    const int32_t pattern = s_.pattern;
    const int32_t patternSamples = patternSamples_;
    // Pattern index of the next group of 4 outputs, and the samples its offsets count from.
    const uint16_t* patternStart = samples;
    int32_t p = 0;
    auto next = [&]() {
      const __m128i four = FourOutputs(patternStart, p);
      p += 4;
      if (p == pattern) {
        p = 0;
        patternStart += patternSamples;
      }
      return four;
    };
    auto average = [&](__m128i sums) {
      return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(sums, half), magic), shift);
    };
    int32_t o = 0;
    for (; o + 8 <= outputs; o += 8) {
      const __m128i first = next();
      const __m128i second = next();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(results + o), average(_mm_packs_epi32(first, second)));
    }
    for (; o < outputs; o += 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(results + o), average(_mm_packs_epi32(next(), _mm_setzero_si128())));
    }
  }

  // Interleaves `outputs` macropixels of results into YUY2 bytes.
  void Store(uint8_t* out, int32_t outputs) const {
    int32_t j = 0;
    for (; j + 4 <= outputs; j += 4) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lumaOut_ + 2 * j));
      const __m128i uv = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uOut_ + j)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vOut_ + j)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), _mm_or_si128(y, _mm_slli_epi16(uv, 8)));
    }
    for (; j < outputs; ++j) {
      out[4 * j] = static_cast<uint8_t>(lumaOut_[2 * j]);
      out[4 * j + 1] = static_cast<uint8_t>(uOut_[j]);
      out[4 * j + 2] = static_cast<uint8_t>(lumaOut_[2 * j + 1]);
      out[4 * j + 3] = static_cast<uint8_t>(vOut_[j]);
    }
  }

  const Shape& s_;
  int32_t patternSamples_;
  // A short last chunk still computes whole vectors of 4 outputs, from samples left by the chunk before.
  uint16_t luma_[2 * kMaxChunkMacropixels + kSlack];
  uint16_t u_[kMaxChunkMacropixels + kSlack];
  uint16_t v_[kMaxChunkMacropixels + kSlack];
  uint16_t lumaOut_[2 * kMaxChunkChromaOutputs];
  uint16_t uOut_[kMaxChunkChromaOutputs];
  uint16_t vOut_[kMaxChunkChromaOutputs];
  uint16_t tapOffset_[kMaxPattern];
  int16_t weights_[kMaxPattern][kTapsGathered];
};

void RunShape(const Shape& shape, const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
              int32_t inputWidth, int32_t rowGroups) {
  if (shape.pairTaps) {
    KernelPass<true>(shape).Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
  } else {
    KernelPass<false>(shape).Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
  }
}

constexpr Shape k4to3 = MakeShape(4, 3, 4, 3);
constexpr Shape k5to4 = MakeShape(5, 4, 5, 4);
constexpr Shape k3to1 = MakeShape(3, 1, 3, 1);
constexpr Shape k4096To1920 = MakeShape(32, 15, 2, 1);
static_assert(k4to3.valid && k5to4.valid && k3to1.valid && k4096To1920.valid);

}  // namespace

void AreaKernelFrame_SSE2(AreaKernel kernel, const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes,
                          int32_t pitch, int32_t inputWidth, int32_t rowGroups) {
  switch (kernel) {
    case AreaKernel::k3to2:
      return Scale3to2Frame_SSE2(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k2to1:
      return Scale2to1Frame_SSE2(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k4to3:
      return RunShape(k4to3, source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k5to4:
      return RunShape(k5to4, source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k3to1:
      return RunShape(k3to1, source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k4096To1920:
      return RunShape(k4096To1920, source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
  }
}

bool AreaAverageFrame_SSE2(const uint8_t* source, uint8_t* destination, int32_t pitch, int32_t inputWidth,
                           int32_t inputHeight, int32_t outputWidth, int32_t outputHeight) {
  if (outputWidth >= inputWidth || outputHeight >= inputHeight) return false;
  const int32_t gx = Gcd(inputWidth, outputWidth), gy = Gcd(inputHeight, outputHeight);
  // An even number of periods across keeps the chroma samples (W / 2 of them) in whole periods of the same ratio.
  if (gx % 2 != 0) return false;
  const Shape shape = MakeShape(inputWidth / gx, outputWidth / gx, inputHeight / gy, outputHeight / gy);
  if (!shape.valid) return false;
  RunShape(shape, source, destination, 2 * inputWidth, pitch, inputWidth, gy);
  return true;
}

}  // namespace imaging
