// Reference forms of the area kernels for exact ratios and for 4K to 1080, and their whole-frame wrappers.
#include "driver/lib/imaging/area_ratio_kernels.h"

#include "driver/lib/imaging/area_kernel.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

namespace {

// Samples of one kind `stride` bytes apart, `components` kinds 2 bytes apart (U and V).
struct SampleLayout {
  // Bytes from one sample to the next of the same kind. A macropixel is 4 bytes, Y U Y V, so luma
  // recurs every 2 bytes and U or V every 4.
  int32_t stride;
  // How many kinds one call handles. Kind c starts 2 * c bytes after the pointer passed in, in
  // source and destination alike.
  int32_t components;
};

// The chroma layouts expect pointers already moved to the first chroma byte: offset 1 for U, or
// for U and V together, and offset 3 for V alone. Luma starts at offset 0.
constexpr SampleLayout kLuma{2, 1};
constexpr SampleLayout kChromaPair{4, 2};
constexpr SampleLayout kChromaOne{4, 1};

// (sum + D / 2) / D over the product of the two axes' overlap weights, D the product of their totals.
template <int InX, int OutX, int InY, int OutY>
void AreaKernel_C(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                  int32_t groupsPerRow, int32_t rowGroups, SampleLayout layout) {
  // Both axis tables are compile-time constants. For 4:3, output k of a period takes samples k and
  // k + 1 with weights 3 - k and k + 1, so the weights of each output total InX.
  constexpr AreaAxis across = MakeAreaAxis(InX, OutX);
  constexpr AreaAxis down = MakeAreaAxis(InY, OutY);
  // Total weight of one output, so a flat area of value v sums to v * divisor and comes back as v.
  // For 4:3 both ways it is 16; for 32:15 by 2:1 it is 64.
  constexpr uint32_t divisor = InX * InY;
  for (int32_t rg = 0; rg < rowGroups; ++rg) {
    for (int32_t ky = 0; ky < OutY; ++ky) {
      uint8_t* out = destination + static_cast<int64_t>(rg * OutY + ky) * pitch;
      // A group takes InY source rows and gives OutY output rows. With 4:3, rg = 2 and ky = 1
      // start at source row 2 * 4 + 1 = 9 and write output row 2 * 3 + 1 = 7. Neighbouring outputs
      // may share a source row, so source and destination rows advance separately.
      const int64_t firstRow = static_cast<int64_t>(rg) * InY + down.first[ky];
      for (int32_t c = 0; c < layout.components; ++c) {
        for (int32_t g = 0; g < groupsPerRow; ++g) {
          for (int32_t kx = 0; kx < OutX; ++kx) {
            // Counted in samples of one kind, not bytes; layout.stride turns it into a byte offset
            // when the sample is read.
            const int64_t firstSample = static_cast<int64_t>(g) * InX + across.first[kx];
            uint32_t sum = 0;
            for (int32_t ty = 0; ty < down.taps[ky]; ++ty) {
              const uint8_t* row = source + (firstRow + ty) * sourceRowBytes + 2 * c;
              for (int32_t tx = 0; tx < across.taps[kx]; ++tx) {
                sum += down.weight[ky][ty] * across.weight[kx][tx] * row[(firstSample + tx) * layout.stride];
              }
            }
            // Rounds to nearest. With divisor 9, a remainder of 4 rounds down ((4 + 4) / 9 = 0)
            // and 5 rounds up ((5 + 4) / 9 = 1). Only bytes of the chosen kind are written, which
            // lets separate luma and chroma calls fill the same row.
            out[(static_cast<int64_t>(g) * OutX + kx) * layout.stride + 2 * c] =
                static_cast<uint8_t>((sum + divisor / 2) / divisor);
          }
        }
      }
    }
  }
}

// Uses the same ratio on both axes, so the divisor is In * In.
template <int In, int Out>
void RatioKernel_C(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups, SampleLayout layout) {
  AreaKernel_C<In, Out, In, Out>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, layout);
}

using KernelFn = void (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

// A whole frame through a ratio kernel: one SSE2 pass, or the reference luma kernel and then the chroma kernel,
// which takes U and V in one call or, `chromaPerComponent`, one call each.
void RatioFrame(int32_t in, AreaKernel fast, KernelFn luma, KernelFn chroma, bool chromaPerComponent,
                const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight, int32_t pitch) {
  // Source rows are taken as tightly packed at 2 bytes per pixel; only the destination has a pitch
  // of its own.
  const int32_t rowBytes = 2 * inputWidth;
  // Exact for the wrappers below, since their height checks accept only multiples of `in`.
  const int32_t rowGroups = inputHeight / in;
  if (!ImagingReferenceRowsForced()) {
    // This pass produces luma and chroma together, so it takes the width in pixels instead of a
    // count of groups.
    AreaKernelFrame_SSE2(fast, source, destination, rowBytes, pitch, inputWidth, rowGroups);
    return;
  }
  luma(source, destination, rowBytes, pitch, inputWidth / in, rowGroups);
  // Each chroma kind has half as many samples as there are pixels, hence half the groups: a
  // 1920-pixel row at 3:2 has 640 luma groups and 320 for U.
  chroma(source + 1, destination + 1, rowBytes, pitch, inputWidth / 2 / in, rowGroups);
  // Needed when the chroma kernel covers a single kind; without this second call the V bytes would
  // stay unwritten.
  if (chromaPerComponent) chroma(source + 3, destination + 3, rowBytes, pitch, inputWidth / 2 / in, rowGroups);
}

}  // namespace

void Scale3to2Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<3, 2>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kLuma);
}

void Scale3to2Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups) {
  // One kind per call, unlike the other chroma kernels here, so Scale3to2 passes true for
  // `chromaPerComponent`.
  RatioKernel_C<3, 2>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kChromaOne);
}

void Scale2to1Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<2, 1>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kLuma);
}

void Scale2to1Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups) {
  // U and V in one call; groupsPerRow still counts the groups of one kind, not of both.
  RatioKernel_C<2, 1>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kChromaPair);
}

void Scale4to3Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<4, 3>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kLuma);
}

void Scale4to3Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<4, 3>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kChromaPair);
}

void Scale5to4Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<5, 4>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kLuma);
}

void Scale5to4Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<5, 4>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kChromaPair);
}

void Scale3to1Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<3, 1>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kLuma);
}

void Scale3to1Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups) {
  RatioKernel_C<3, 1>(source, destination, sourceRowBytes, pitch, groupsPerRow, rowGroups, kChromaPair);
}

bool Scale5to4(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  // Cross-multiplying tests the ratio without division, so nothing is rounded away. The last test
  // keeps each chroma row in whole periods of 5: width 1600 gives 800 samples and passes, while
  // 1605 gives 802 and is refused. A refusal leaves the destination untouched.
  if (4 * inputWidth != 5 * outputWidth || 4 * inputHeight != 5 * outputHeight || (inputWidth / 2) % 5 != 0) {
    return false;
  }
  RatioFrame(5, AreaKernel::k5to4, Scale5to4Luma, Scale5to4Chroma, false, source, destination, inputWidth, inputHeight,
             pitch);
  return true;
}

bool Scale3to1(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  // Width must be a multiple of 6: an odd multiple of 3, such as 9, halves to 4 chroma samples,
  // which is not a whole number of periods.
  if (inputWidth != 3 * outputWidth || inputHeight != 3 * outputHeight || (inputWidth / 2) % 3 != 0) return false;
  RatioFrame(3, AreaKernel::k3to1, Scale3to1Luma, Scale3to1Chroma, false, source, destination, inputWidth, inputHeight,
             pitch);
  return true;
}

bool Scale3to2(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  if (2 * inputWidth != 3 * outputWidth || 2 * inputHeight != 3 * outputHeight || (inputWidth / 2) % 3 != 0) {
    return false;
  }
  RatioFrame(3, AreaKernel::k3to2, Scale3to2Luma, Scale3to2Chroma, true, source, destination, inputWidth, inputHeight,
             pitch);
  return true;
}

bool Scale2to1(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  // A multiple of 4 makes the chroma count W / 2 even, so its samples pair up and the output width
  // is even too.
  if (inputWidth != 2 * outputWidth || inputHeight != 2 * outputHeight || inputWidth % 4 != 0) return false;
  RatioFrame(2, AreaKernel::k2to1, Scale2to1Luma, Scale2to1Chroma, false, source, destination, inputWidth, inputHeight,
             pitch);
  return true;
}

bool Scale4to3(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  // The ratio alone would admit width 12, whose 6 chroma samples are one and a half periods of 4;
  // requiring a multiple of 8 rules that out.
  if (3 * inputWidth != 4 * outputWidth || 3 * inputHeight != 4 * outputHeight || inputWidth % 8 != 0) return false;
  RatioFrame(4, AreaKernel::k4to3, Scale4to3Luma, Scale4to3Chroma, false, source, destination, inputWidth, inputHeight,
             pitch);
  return true;
}

void Scale4KTo1080(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t pitch) {
  // Output rows, and also the number of row groups, as both kernels take 2 source rows per output
  // row. The source must therefore hold 2160 rows.
  constexpr int32_t kRows = 1080;
  if (source == nullptr || destination == nullptr) return;
  if (inputWidth != 3840 && inputWidth != 4096) return;
  // Zero or a negative pitch selects tightly packed output rows of 3840 bytes. A positive pitch
  // too short for a row returns without writing, and the caller gets no signal.
  if (pitch <= 0) pitch = 2 * 1920;
  if (pitch < 2 * 1920) return;
  const int32_t rowBytes = 2 * inputWidth;
  if (inputWidth == 3840) {
    // Exactly the 2:1 kernel: 2 x 2 boxes, (sum + 2) >> 2.
    if (!ImagingReferenceRowsForced()) {
      AreaKernelFrame_SSE2(AreaKernel::k2to1, source, destination, rowBytes, pitch, inputWidth, kRows);
      return;
    }
    AreaKernel_C<2, 1, 2, 1>(source, destination, rowBytes, pitch, 1920, kRows, kLuma);
    // 960 pairs of samples for each of U and V, half the 1920 luma pairs.
    AreaKernel_C<2, 1, 2, 1>(source + 1, destination + 1, rowBytes, pitch, 960, kRows, kChromaPair);
    return;
  }
  // 4096 -> 1920 across is 32 : 15, in periods of 32 source samples: 128 for luma, 64 for each chroma component.
  if (!ImagingReferenceRowsForced()) {
    AreaKernelFrame_SSE2(AreaKernel::k4096To1920, source, destination, rowBytes, pitch, inputWidth, kRows);
    return;
  }
  // 128 periods of 15 outputs give 1920 luma samples; the chroma call's 64 periods give 960 each
  // of U and V.
  AreaKernel_C<32, 15, 2, 1>(source, destination, rowBytes, pitch, 4096 / 32, kRows, kLuma);
  AreaKernel_C<32, 15, 2, 1>(source + 1, destination + 1, rowBytes, pitch, 2048 / 32, kRows, kChromaPair);
}

}  // namespace imaging
