// SSE2 form of the area kernels: each output row summed down its source rows into 16-bit sums, then gathered
// across with multiply-adds (or, for 6:5, weighed in lanes), in chunks that stay in L1, for the fixed ratios and for
// general reductions whose periods are short.
#include <emmintrin.h>
#include <string.h>

#include "driver/lib/imaging/area_kernel.h"
#include "driver/lib/imaging/simd_inline.h"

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

// Limits of one chunk: at most 128 source macropixels and 64 output macropixels, so that the sums and (for a
// geometry known only at run time) the gather tables stay under 4 KB of stack.
constexpr int32_t kMaxChunkMacropixels = 128;
constexpr int32_t kMaxChunkOutputs = 64;
constexpr int32_t kSlack = 8;  // a gather reads up to 4 sums (16-bit) or 4 sum pairs past the first tap
// Every sum of an output, up to 255 x the total weight, must fit a signed 16-bit lane.
constexpr uint32_t kMaxDivisor = 128;

// Everything a pass needs to know of its kernel, at compile time for the fixed ratios or at run time.
struct Shape {
  AreaAxis across;
  AreaAxis down;
  uint32_t divisor;  // total weight: across.in x down.in
  SmallDivider divide;
  int32_t chunkPeriods;  // across periods per chunk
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
  // Chunks of whole vectors: output macropixels in fours (periods a multiple of 4 / gcd(out, 4)) and source
  // macropixels in fours (a multiple of 4 / gcd(in, 4)); as many as fit.
  const int32_t outputStep = 4 / Gcd(outX, 4), macropixelStep = 4 / Gcd(inX, 4);
  const int32_t step = outputStep * macropixelStep / Gcd(outputStep, macropixelStep);
  int32_t periods = step;
  while (inX * (periods + step) <= kMaxChunkMacropixels && outX * (periods + step) <= kMaxChunkOutputs) {
    periods += step;
  }
  s.chunkPeriods = periods;
  s.pairTaps = true;
  for (int32_t k = 0; k < outX; ++k) s.pairTaps = s.pairTaps && s.across.taps[k] <= 2;
  s.valid = s.divide.shift >= 0 && inX * periods <= kMaxChunkMacropixels && outX * periods <= kMaxChunkOutputs;
  return s;
}

// Where the outputs of one chunk gather their sums, and with what weights. Luma output j (0 .. 2 x outputs) reads
// `Taps` luma sums from lumaTap[j]; chroma output m (one U and one V) reads `Taps` (U, V) sum pairs from
// chromaTap[m] (counted in 16-bit sums, so 2 per pair). Weights of a chroma output are laid out for the shuffled
// gather: w0 w1 w0 w1 (w2 w3 w2 w3).
template <int Taps>
struct GatherTables {
  int32_t outputs;  // output macropixels per whole chunk, a multiple of 4
  uint16_t lumaTap[2 * kMaxChunkOutputs];
  int16_t lumaWeight[2 * kMaxChunkOutputs][Taps];
  uint16_t chromaTap[kMaxChunkOutputs];
  int16_t chromaWeight[kMaxChunkOutputs][2 * Taps];
};

template <int Taps>
constexpr GatherTables<Taps> MakeGatherTables(const Shape& s) {
  GatherTables<Taps> t{};
  const AreaAxis& a = s.across;
  t.outputs = a.out * s.chunkPeriods;
  // Luma: `out` outputs per `in` samples. Chroma: the same axis over the chroma samples of one kind.
  for (int32_t j = 0; j < 2 * t.outputs; ++j) {
    const int32_t phase = j % a.out;
    t.lumaTap[j] = static_cast<uint16_t>((j / a.out) * a.in + a.first[phase]);
    for (int32_t k = 0; k < Taps; ++k) {
      t.lumaWeight[j][k] = static_cast<int16_t>(k < a.taps[phase] ? a.weight[phase][k] : 0);
    }
  }
  for (int32_t m = 0; m < t.outputs; ++m) {
    const int32_t phase = m % a.out;
    t.chromaTap[m] = static_cast<uint16_t>(2 * ((m / a.out) * a.in + a.first[phase]));
    for (int32_t k = 0; k < Taps; ++k) {
      const int16_t w = static_cast<int16_t>(k < a.taps[phase] ? a.weight[phase][k] : 0);
      t.chromaWeight[m][4 * (k / 2) + k % 2] = w;
      t.chromaWeight[m][4 * (k / 2) + k % 2 + 2] = w;
    }
  }
  return t;
}

// The vertical sums of one output row over `count` source macropixels: luma[p] for pixel p and chroma[p] for its
// chroma byte (U for even p, V for odd), each the weighted sum of the source rows down the output's area.
template <int Taps>
IMAGING_INLINE void SumDown(const uint8_t* row, int32_t sourceRowBytes, const uint8_t* weights, int32_t count,
                            uint16_t* luma, uint16_t* chroma) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  __m128i weight[Taps];
  for (int t = 0; t < Taps; ++t) weight[t] = _mm_set1_epi16(weights[t]);
  int32_t m = 0;
  for (; m + 4 <= count; m += 4) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * m));
    __m128i y = _mm_mullo_epi16(_mm_and_si128(x0, lowBytes), weight[0]);
    __m128i c = _mm_mullo_epi16(_mm_srli_epi16(x0, 8), weight[0]);
    for (int t = 1; t < Taps; ++t) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + t * sourceRowBytes + 4 * m));
      y = _mm_add_epi16(y, _mm_mullo_epi16(_mm_and_si128(x, lowBytes), weight[t]));
      c = _mm_add_epi16(c, _mm_mullo_epi16(_mm_srli_epi16(x, 8), weight[t]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + 2 * m), y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chroma + 2 * m), c);
  }
  for (; m < count; ++m) {
    uint32_t sums[4] = {0, 0, 0, 0};
    for (int t = 0; t < Taps; ++t) {
      const uint8_t* p = row + t * sourceRowBytes + 4 * m;
      for (int b = 0; b < 4; ++b) sums[b] += weights[t] * p[b];
    }
    luma[2 * m] = static_cast<uint16_t>(sums[0]);
    chroma[2 * m] = static_cast<uint16_t>(sums[1]);
    luma[2 * m + 1] = static_cast<uint16_t>(sums[2]);
    chroma[2 * m + 1] = static_cast<uint16_t>(sums[3]);
  }
}

IMAGING_INLINE __m128i Load32(const uint16_t* p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return _mm_cvtsi32_si128(v);
}

IMAGING_INLINE __m128i Load64(const uint16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

IMAGING_INLINE __m128i Load128(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

IMAGING_INLINE __m128i LoadWeights(const int16_t* w) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)); }

IMAGING_INLINE __m128i AddHalves(__m128i a, __m128i b) {
  const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Four luma outputs from j on, as 32-bit weighted sums.
template <int Taps>
IMAGING_INLINE __m128i FourLuma(const uint16_t* luma, const GatherTables<Taps>& t, int32_t j) {
  if constexpr (Taps == 2) {
    // Each output's two taps are one dword.
    const __m128i d01 = _mm_unpacklo_epi32(Load32(luma + t.lumaTap[j]), Load32(luma + t.lumaTap[j + 1]));
    const __m128i d23 = _mm_unpacklo_epi32(Load32(luma + t.lumaTap[j + 2]), Load32(luma + t.lumaTap[j + 3]));
    return _mm_madd_epi16(_mm_unpacklo_epi64(d01, d23), LoadWeights(t.lumaWeight[j]));
  } else {
    const __m128i q01 = _mm_unpacklo_epi64(Load64(luma + t.lumaTap[j]), Load64(luma + t.lumaTap[j + 1]));
    const __m128i q23 = _mm_unpacklo_epi64(Load64(luma + t.lumaTap[j + 2]), Load64(luma + t.lumaTap[j + 3]));
    return AddHalves(_mm_madd_epi16(q01, LoadWeights(t.lumaWeight[j])),
                     _mm_madd_epi16(q23, LoadWeights(t.lumaWeight[j + 2])));
  }
}

// (U, V) sum pairs U0 V0 U1 V1 .. to U0 U1 V0 V1 .., so that a multiply-add weighs the taps of U and of V apart.
IMAGING_INLINE __m128i PairTapsOfEachKind(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
}

// Two chroma outputs from m on, as 32-bit weighted sums U V U V.
template <int Taps>
IMAGING_INLINE __m128i TwoChroma(const uint16_t* chroma, const GatherTables<Taps>& t, int32_t m) {
  if constexpr (Taps == 2) {
    const __m128i q = _mm_unpacklo_epi64(Load64(chroma + t.chromaTap[m]), Load64(chroma + t.chromaTap[m + 1]));
    return _mm_madd_epi16(PairTapsOfEachKind(q), LoadWeights(t.chromaWeight[m]));
  } else {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + t.chromaTap[m]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + t.chromaTap[m + 1]));
    // Each output: U of taps 0-1, V of taps 0-1, U of taps 2-3, V of taps 2-3; the two halves added.
    const __m128 sa = _mm_castsi128_ps(_mm_madd_epi16(PairTapsOfEachKind(a), LoadWeights(t.chromaWeight[m])));
    const __m128 sb = _mm_castsi128_ps(_mm_madd_epi16(PairTapsOfEachKind(b), LoadWeights(t.chromaWeight[m + 1])));
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(1, 0, 1, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(3, 2, 3, 2))));
  }
}

struct Rounding {
  __m128i half, magic, shift;
  explicit Rounding(const Shape& s)
      : half(_mm_set1_epi16(static_cast<short>(s.divisor / 2))),
        magic(_mm_set1_epi16(static_cast<short>(s.divide.magic))),
        shift(_mm_cvtsi32_si128(s.divide.shift)) {}
  IMAGING_INLINE __m128i Average(__m128i sums) const {
    return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(sums, half), magic), shift);
  }
};

// Four output macropixels (16 bytes) from output macropixel m of the chunk on.
template <int Taps>
IMAGING_INLINE __m128i FourMacropixels(const uint16_t* luma, const uint16_t* chroma, const GatherTables<Taps>& t,
                                       const Rounding& r, int32_t m) {
  const __m128i y = _mm_packs_epi32(FourLuma(luma, t, 2 * m), FourLuma(luma, t, 2 * m + 4));
  const __m128i uv = _mm_packs_epi32(TwoChroma(chroma, t, m), TwoChroma(chroma, t, m + 2));
  return _mm_or_si128(r.Average(y), _mm_slli_epi16(r.Average(uv), 8));
}

// One row of outputs of a chunk from its sums: `periods` whole across periods, written from `out` on.
using AcrossChunk = void (*)(const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out,
                             const void* context);

// The pass of a kernel whose shape is known only at run time: per output row and chunk, the sums down its source
// rows, then `across`.
class KernelPass {
 public:
  explicit KernelPass(const Shape& shape) : s_(shape) {
    memset(luma_, 0, sizeof luma_);
    memset(chroma_, 0, sizeof chroma_);
  }

  void Run(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch, int32_t inputWidth,
           int32_t rowGroups, AcrossChunk across, const void* context) {
    const int32_t periods = inputWidth / 2 / s_.across.in;
    for (int32_t rg = 0; rg < rowGroups; ++rg) {
      for (int32_t ky = 0; ky < s_.down.out; ++ky) {
        const uint8_t* first = source + (static_cast<int64_t>(rg) * s_.down.in + s_.down.first[ky]) * sourceRowBytes;
        uint8_t* out = destination + (static_cast<int64_t>(rg) * s_.down.out + ky) * pitch;
        for (int32_t p = 0; p < periods; p += s_.chunkPeriods) {
          const int32_t count = periods - p < s_.chunkPeriods ? periods - p : s_.chunkPeriods;
          SumDownRow(first + 4 * s_.across.in * p, sourceRowBytes, ky, count * s_.across.in);
          across(luma_, chroma_, count, out + 4 * s_.across.out * p, context);
        }
      }
    }
  }

 private:
  void SumDownRow(const uint8_t* row, int32_t sourceRowBytes, int32_t ky, int32_t count) {
    const uint8_t* weights = s_.down.weight[ky];
    switch (s_.down.taps[ky]) {
      case 1:
        return SumDown<1>(row, sourceRowBytes, weights, count, luma_, chroma_);
      case 2:
        return SumDown<2>(row, sourceRowBytes, weights, count, luma_, chroma_);
      case 3:
        return SumDown<3>(row, sourceRowBytes, weights, count, luma_, chroma_);
      default:
        return SumDown<4>(row, sourceRowBytes, weights, count, luma_, chroma_);
    }
  }

  const Shape& s_;
  uint16_t luma_[2 * kMaxChunkMacropixels + kSlack];
  uint16_t chroma_[2 * kMaxChunkMacropixels + kSlack];
};

// The pass of a kernel whose rows are known at compile time: each chunk of a group of source rows is read once,
// and all the output rows of the group are summed from it together, with the weights as constants.
template <const Shape& S>
class GroupPass {
 public:
  static constexpr int32_t kIn = S.down.in, kOut = S.down.out;
  static_assert(kOut <= 5, "the sums of every output row of a group stay in registers");

  GroupPass() {
    memset(luma_, 0, sizeof luma_);
    memset(chroma_, 0, sizeof chroma_);
  }

  void Run(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch, int32_t inputWidth,
           int32_t rowGroups, AcrossChunk across, const void* context) {
    const int32_t periods = inputWidth / 2 / S.across.in;
    for (int32_t rg = 0; rg < rowGroups; ++rg) {
      const uint8_t* rows = source + static_cast<int64_t>(rg) * kIn * sourceRowBytes;
      uint8_t* out = destination + static_cast<int64_t>(rg) * kOut * pitch;
      for (int32_t p = 0; p < periods; p += S.chunkPeriods) {
        const int32_t count = periods - p < S.chunkPeriods ? periods - p : S.chunkPeriods;
        SumDownGroup(rows + 4 * S.across.in * p, sourceRowBytes, count * S.across.in);
        for (int32_t k = 0; k < kOut; ++k) {
          across(luma_[k], chroma_[k], count, out + static_cast<int64_t>(k) * pitch + 4 * S.across.out * p, context);
        }
      }
    }
  }

 private:
  // Weight of source row r of the group in output row k; 0 when the row is outside the output's area.
  static constexpr int32_t Weight(int32_t k, int32_t r) {
    const int32_t t = r - S.down.first[k];
    return t >= 0 && t < S.down.taps[k] ? S.down.weight[k][t] : 0;
  }

  IMAGING_INLINE static __m128i Weighted(__m128i x, int32_t weight) {
    if (weight == 1) return x;
    if (weight == 2) return _mm_add_epi16(x, x);
    return _mm_mullo_epi16(x, _mm_set1_epi16(static_cast<short>(weight)));
  }

  void SumDownGroup(const uint8_t* rows, int32_t sourceRowBytes, int32_t count) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    int32_t m = 0;
    for (; m + 4 <= count; m += 4) {
      __m128i y[kOut], c[kOut];
#pragma GCC unroll 5
      for (int32_t k = 0; k < kOut; ++k) y[k] = c[k] = _mm_setzero_si128();
#pragma GCC unroll 8
      for (int32_t r = 0; r < kIn; ++r) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + r * sourceRowBytes + 4 * m));
        const __m128i luma = _mm_and_si128(x, lowBytes), chroma = _mm_srli_epi16(x, 8);
#pragma GCC unroll 5
        for (int32_t k = 0; k < kOut; ++k) {
          if (Weight(k, r) == 0) continue;
          y[k] = _mm_add_epi16(y[k], Weighted(luma, Weight(k, r)));
          c[k] = _mm_add_epi16(c[k], Weighted(chroma, Weight(k, r)));
        }
      }
#pragma GCC unroll 5
      for (int32_t k = 0; k < kOut; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma_[k] + 2 * m), y[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chroma_[k] + 2 * m), c[k]);
      }
    }
    for (; m < count; ++m) {
      for (int32_t k = 0; k < kOut; ++k) {
        uint32_t sums[4] = {0, 0, 0, 0};
        for (int32_t r = 0; r < kIn; ++r) {
          const uint8_t* p = rows + r * sourceRowBytes + 4 * m;
          for (int b = 0; b < 4; ++b) sums[b] += static_cast<uint32_t>(Weight(k, r)) * p[b];
        }
        luma_[k][2 * m] = static_cast<uint16_t>(sums[0]);
        chroma_[k][2 * m] = static_cast<uint16_t>(sums[1]);
        luma_[k][2 * m + 1] = static_cast<uint16_t>(sums[2]);
        chroma_[k][2 * m + 1] = static_cast<uint16_t>(sums[3]);
      }
    }
  }

  static constexpr int32_t kSums = 2 * S.across.in * S.chunkPeriods + kSlack;
  uint16_t luma_[kOut][kSums];
  uint16_t chroma_[kOut][kSums];
};

// The gather over one chunk: whole vectors of 4 output macropixels; in a short last chunk the vector past its end
// works on sums left from before and only the chunk's own outputs are stored.
template <int Taps>
IMAGING_INLINE void GatherChunk(const uint16_t* luma, const uint16_t* chroma, const Shape& s,
                                const GatherTables<Taps>& t, int32_t periods, uint8_t* out) {
  const Rounding rounding(s);
  const int32_t outputs = periods * s.across.out;
  int32_t m = 0;
  for (; m + 4 <= outputs; m += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * m), FourMacropixels(luma, chroma, t, rounding, m));
  }
  if (m < outputs) {
    alignas(16) uint8_t four[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(four), FourMacropixels(luma, chroma, t, rounding, m));
    memcpy(out + 4 * m, four, 4 * (outputs - m));
  }
}

// A gathering kernel whose shape is known at compile time: its rows summed by GroupPass, its gather offsets and
// weights constants in the code.
template <const Shape& S, int Taps>
struct GatherKernel {
  static constexpr GatherTables<Taps> kTables = MakeGatherTables<Taps>(S);
  static_assert(S.valid && kTables.outputs % 4 == 0);

  // A whole chunk unrolled, so that every offset and weight is a constant; a short last chunk through the loop.
  template <int32_t M>
  IMAGING_INLINE static void Unrolled(const uint16_t* luma, const uint16_t* chroma, const Rounding& r, uint8_t* out) {
    if constexpr (M < kTables.outputs) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * M), FourMacropixels(luma, chroma, kTables, r, M));
      Unrolled<M + 4>(luma, chroma, r, out);
    }
  }

  static void Across(const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out, const void*) {
    if (periods == S.chunkPeriods) {
      Unrolled<0>(luma, chroma, Rounding(S), out);
    } else {
      GatherChunk(luma, chroma, S, kTables, periods, out);
    }
  }

  static void Run(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                  int32_t inputWidth, int32_t rowGroups) {
    GroupPass<S>().Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups, Across, nullptr);
  }
};

// Where the eight outputs of one vector find their taps when the across ratio is close to 1 (6:5): output lane l
// weighs the sums base + d + l, d = 0 .. loads - 1, by weight[d][l] (0 where d is not one of its taps), so that a
// few shifted loads and multiplies replace the gathers of single outputs. Luma lanes are eight luma outputs; chroma
// lanes four (U, V) output pairs, base and d then counted in (U, V) sum pairs.
struct LaneTaps {
  static constexpr int32_t kMaxLoads = 4;
  int32_t base;
  int32_t loads;
  int16_t weight[kMaxLoads][8];
};

// `pairs` 1 for luma (lane l is output first + l), 2 for chroma (lanes 2i, 2i + 1 are output pair first + i).
constexpr LaneTaps MakeLaneTaps(const AreaAxis& a, int32_t first, int32_t pairs) {
  LaneTaps t{};
  const int32_t outputs = 8 / pairs;
  int32_t lowest = INT32_MAX, highest = 0;
  for (int32_t i = 0; i < outputs; ++i) {
    const int32_t o = first + i, phase = o % a.out, tap = (o / a.out) * a.in + a.first[phase];
    lowest = tap - i < lowest ? tap - i : lowest;
    highest = tap + a.taps[phase] - 1 - i > highest ? tap + a.taps[phase] - 1 - i : highest;
  }
  t.base = lowest;
  t.loads = highest - lowest + 1;
  if (t.loads > LaneTaps::kMaxLoads) return LaneTaps{0, 0, {}};
  for (int32_t i = 0; i < outputs; ++i) {
    const int32_t o = first + i, phase = o % a.out, tap = (o / a.out) * a.in + a.first[phase];
    for (int32_t k = 0; k < a.taps[phase]; ++k) {
      for (int32_t c = 0; c < pairs; ++c) t.weight[tap + k - i - lowest][pairs * i + c] = a.weight[phase][k];
    }
  }
  return t;
}

// A kernel whose shape is known at compile time, its rows summed by GroupPass and each vector of outputs weighed
// in lanes as LaneTaps says. Every sum of an output stays below 32768 (kMaxDivisor), so 16-bit products and sums
// are exact.
template <const Shape& S>
struct LaneKernel {
  static constexpr int32_t kVectors = S.across.out * S.chunkPeriods / 4;  // 16-byte outputs per whole chunk
  struct Tables {
    LaneTaps luma[kVectors];
    LaneTaps chroma[kVectors];
  };
  static constexpr Tables MakeTables() {
    Tables t{};
    for (int32_t q = 0; q < kVectors; ++q) {
      t.luma[q] = MakeLaneTaps(S.across, 8 * q, 1);
      t.chroma[q] = MakeLaneTaps(S.across, 4 * q, 2);
    }
    return t;
  }
  static constexpr Tables kTables = MakeTables();
  static constexpr bool Fits() {
    for (int32_t q = 0; q < kVectors; ++q) {
      // Loads may run up to 7 sums past the last one summed, into the slack; their weights are 0.
      if (kTables.luma[q].loads == 0 || kTables.chroma[q].loads == 0) return false;
      if (kTables.luma[q].base + kTables.luma[q].loads + 7 > 2 * S.across.in * S.chunkPeriods + kSlack) return false;
      if (2 * (kTables.chroma[q].base + kTables.chroma[q].loads + 3) > 2 * S.across.in * S.chunkPeriods + kSlack) {
        return false;
      }
    }
    return true;
  }
  static_assert(S.valid && S.pairTaps && kVectors * 4 == S.across.out * S.chunkPeriods && Fits());

  template <int32_t D>
  IMAGING_INLINE static __m128i Weighed(const uint16_t* sums, int32_t stride, const LaneTaps& t) {
    const __m128i w = _mm_setr_epi16(t.weight[D][0], t.weight[D][1], t.weight[D][2], t.weight[D][3], t.weight[D][4],
                                     t.weight[D][5], t.weight[D][6], t.weight[D][7]);
    const __m128i product = _mm_mullo_epi16(Load128(sums + stride * (t.base + D)), w);
    if constexpr (D + 1 < LaneTaps::kMaxLoads) {
      if (D + 1 < t.loads) return _mm_add_epi16(product, Weighed<D + 1>(sums, stride, t));
    }
    return product;
  }

  template <int32_t Q>
  IMAGING_INLINE static void Unrolled(const uint16_t* luma, const uint16_t* chroma, const Rounding& r, uint8_t* out) {
    if constexpr (Q < kVectors) {
      const __m128i y = Weighed<0>(luma, 1, kTables.luma[Q]);
      const __m128i uv = Weighed<0>(chroma, 2, kTables.chroma[Q]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * Q),
                       _mm_or_si128(r.Average(y), _mm_slli_epi16(r.Average(uv), 8)));
      Unrolled<Q + 1>(luma, chroma, r, out);
    }
  }

  // A whole chunk unrolled; a short last chunk through the gather tables.
  static void Across(const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out, const void*) {
    if (periods == S.chunkPeriods) {
      Unrolled<0>(luma, chroma, Rounding(S), out);
    } else {
      GatherChunk(luma, chroma, S, GatherKernel<S, 2>::kTables, periods, out);
    }
  }

  static void Run(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                  int32_t inputWidth, int32_t rowGroups) {
    GroupPass<S>().Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups, Across, nullptr);
  }
};

// A kernel whose shape is known at run time: the same gather, driven by tables on the stack.
template <int Taps>
void RunShape(const Shape& shape, const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes,
              int32_t pitch, int32_t inputWidth, int32_t rowGroups) {
  struct Context {
    const Shape& shape;
    GatherTables<Taps> tables;
  };
  const Context context{shape, MakeGatherTables<Taps>(shape)};
  KernelPass(shape).Run(
      source, destination, sourceRowBytes, pitch, inputWidth, rowGroups,
      [](const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out, const void* c) {
        const Context& ctx = *static_cast<const Context*>(c);
        GatherChunk(luma, chroma, ctx.shape, ctx.tables, periods, out);
      },
      &context);
}

// 4:3 across, one period (8 source pixels, 6 output pixels) at a time, with no gather: output k of a period weighs
// samples k and k + 1 by (3 - k, k + 1), in luma and in chroma alike. The sums total 16, so (sum + 8) >> 4.
void Across4to3(const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out, const void*) {
  const __m128i lumaFirst = _mm_setr_epi16(3, 2, 1, 0, 3, 2, 1, 0), lumaSecond = _mm_setr_epi16(1, 2, 3, 0, 1, 2, 3, 0);
  const __m128i chromaFirst = _mm_setr_epi16(3, 3, 2, 2, 1, 1, 0, 0);
  const __m128i chromaSecond = _mm_setr_epi16(1, 1, 2, 2, 3, 3, 0, 0);
  const __m128i firstThree = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i eight = _mm_set1_epi16(8);
  for (int32_t p = 0; p < periods; ++p) {
    const uint16_t* y = luma + 8 * p;
    const uint16_t* c = chroma + 8 * p;
    // Luma of the two halves: y0 y1 y2 0 y3 y4 y5 0, closed up to y0..y5.
    const __m128i ySums = _mm_add_epi16(_mm_mullo_epi16(Load128(y), lumaFirst), _mm_mullo_epi16(Load128(y + 1), lumaSecond));
    const __m128i yClosed = _mm_or_si128(_mm_and_si128(ySums, firstThree), _mm_andnot_si128(firstThree, _mm_srli_si128(ySums, 2)));
    // Chroma pairs (U, V): u0 v0 u1 v1 u2 v2 0 0.
    const __m128i cSums =
        _mm_add_epi16(_mm_mullo_epi16(Load128(c), chromaFirst), _mm_mullo_epi16(Load128(c + 2), chromaSecond));
    const __m128i pixels = _mm_or_si128(_mm_srli_epi16(_mm_add_epi16(yClosed, eight), 4),
                                        _mm_slli_epi16(_mm_srli_epi16(_mm_add_epi16(cSums, eight), 4), 8));
    // 12 bytes: the 4 past them are overwritten by the next period, except after the last.
    if (p + 1 < periods) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * p), pixels);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * p), pixels);
      const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(pixels, 8));
      memcpy(out + 12 * p + 8, &last, 4);
    }
  }
}

// 5:4 across, one period (10 source pixels, 8 output pixels) at a time: output k weighs samples k and k + 1 by
// (4 - k, k + 1); luma periods are 5 samples, so each half of a vector starts its own. The sums total 25.
void Across5to4(const uint16_t* luma, const uint16_t* chroma, int32_t periods, uint8_t* out, const void* context) {
  const Rounding& rounding = *static_cast<const Rounding*>(context);
  const __m128i lumaFirst = _mm_setr_epi16(4, 3, 2, 1, 4, 3, 2, 1), lumaSecond = _mm_setr_epi16(1, 2, 3, 4, 1, 2, 3, 4);
  const __m128i chromaFirst = _mm_setr_epi16(4, 4, 3, 3, 2, 2, 1, 1);
  const __m128i chromaSecond = _mm_setr_epi16(1, 1, 2, 2, 3, 3, 4, 4);
  for (int32_t p = 0; p < periods; ++p) {
    const uint16_t* y = luma + 10 * p;
    const uint16_t* c = chroma + 10 * p;
    const __m128i first = _mm_unpacklo_epi64(Load64(y), Load64(y + 5));
    const __m128i second = _mm_unpacklo_epi64(Load64(y + 1), Load64(y + 6));
    const __m128i ySums = _mm_add_epi16(_mm_mullo_epi16(first, lumaFirst), _mm_mullo_epi16(second, lumaSecond));
    const __m128i cSums =
        _mm_add_epi16(_mm_mullo_epi16(Load128(c), chromaFirst), _mm_mullo_epi16(Load128(c + 2), chromaSecond));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * p),
                     _mm_or_si128(rounding.Average(ySums), _mm_slli_epi16(rounding.Average(cSums), 8)));
  }
}

constexpr Shape k4to3 = MakeShape(4, 3, 4, 3);
constexpr Shape k5to4 = MakeShape(5, 4, 5, 4);
constexpr Shape k3to1 = MakeShape(3, 1, 3, 1);
constexpr Shape k4096To1920 = MakeShape(32, 15, 2, 1);
// The general reduction met most (1920 x 1080 to 1600 x 900, 1920 x 1200 to 1600 x 1000) gets its across step
// weighed in lanes.
constexpr Shape k6to5 = MakeShape(6, 5, 6, 5);
static_assert(k4to3.pairTaps && k5to4.pairTaps && !k3to1.pairTaps && !k4096To1920.pairTaps);

}  // namespace

void AreaKernelFrame_SSE2(AreaKernel kernel, const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes,
                          int32_t pitch, int32_t inputWidth, int32_t rowGroups) {
  switch (kernel) {
    case AreaKernel::k3to2:
      return Scale3to2Frame_SSE2(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k2to1:
      return Scale2to1Frame_SSE2(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k4to3:
      return GroupPass<k4to3>().Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups, Across4to3,
                                    nullptr);
    case AreaKernel::k5to4: {
      const Rounding rounding(k5to4);
      return GroupPass<k5to4>().Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups, Across5to4,
                                    &rounding);
    }
    case AreaKernel::k3to1:
      return GatherKernel<k3to1, 4>::Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
    case AreaKernel::k4096To1920:
      return GatherKernel<k4096To1920, 4>::Run(source, destination, sourceRowBytes, pitch, inputWidth, rowGroups);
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
  if (shape.across.in == 6 && shape.across.out == 5 && shape.down.in == 6 && shape.down.out == 5) {
    LaneKernel<k6to5>::Run(source, destination, 2 * inputWidth, pitch, inputWidth, gy);
  } else if (shape.pairTaps) {
    RunShape<2>(shape, source, destination, 2 * inputWidth, pitch, inputWidth, gy);
  } else {
    RunShape<4>(shape, source, destination, 2 * inputWidth, pitch, inputWidth, gy);
  }
  return true;
}

}  // namespace imaging
