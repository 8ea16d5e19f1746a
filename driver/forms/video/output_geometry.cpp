// A video pin's output geometry: row bytes, the largest image of a format, the pitch a buffer's size implies.
#include "driver/forms/video/output_geometry.h"

#include "driver/common/ks_guids.h"

namespace forms {
namespace {

// The coarsest row alignment a stream buffer's pitch is inferred at.
constexpr ULONG kWidestPitchAlignment = 1024;

}  // namespace

ULONGLONG OutputRowBytes(ULONG width, ULONG outputFormat, ULONG bitCount) {
  // Widening first makes the products below 64-bit, so 4 * width cannot wrap for any ULONG width.
  const ULONGLONG pixels = width;
  // bitCount / 8 is whole bytes per pixel: a 1366-pixel RGB24 row takes 4098 bytes and rounds up
  // to 4100.
  if (outputFormat == kOutputRgb) return (pixels * (bitCount / 8) + 3) / 4 * 4;
  if (outputFormat == kOutputYuy2) return 2 * pixels;
  if (outputFormat == kOutputNv12) return pixels;
  return 4 * pixels;
}

ULONGLONG LargestOutputImage(ULONG width, ULONG height, ULONG outputFormat, ULONG bitCount) {
  const ULONGLONG row = OutputRowBytes(width, outputFormat, bitCount);
  // Rounding to the widest alignment bounds the narrower ones too: NV12 at 1920 x 1080 gives 2048
  // * 1080 for luma, 3317760 bytes with chroma.
  const ULONGLONG luma = (row + kWidestPitchAlignment - 1) / kWidestPitchAlignment * kWidestPitchAlignment * height;
  return outputFormat == kOutputNv12 ? luma * 3 / 2 : luma;
}

ULONG InferOutputPitch(ULONG width, ULONG height, ULONG outputFormat, ULONG bitCount, ULONG bufferBytes) {
  if (width == 0 || height == 0 || bufferBytes == 0) return 0;
  const ULONG row = static_cast<ULONG>(OutputRowBytes(width, outputFormat, bitCount));
  // The tight row is the answer when no aligned candidate fits the buffer.
  ULONG best = row;
  ULONGLONG bestLeftover = ~0ull;
  for (ULONG alignment = 16; alignment <= kWidestPitchAlignment; alignment *= 2) {
    const ULONG candidate = (row + alignment - 1) / alignment * alignment;
    ULONGLONG need = static_cast<ULONGLONG>(height) * candidate;
    if (outputFormat == kOutputNv12) need = need * 3 / 2;
    if (need > bufferBytes) continue;
    const ULONGLONG leftover = bufferBytes - need;
    // The least leftover wins, and on a tie the smaller alignment stays. For a 2732-byte row, 768
    // rows and a 2113536-byte buffer, alignment 32 gives 2752 with nothing left over, 64 ties, and
    // 128 no longer fits.
    if (leftover < bestLeftover) {
      bestLeftover = leftover;
      best = candidate;
    }
  }
  return best;
}

void FixNV12VideoInfo(PKS_VIDEOINFOHEADER info) {
  KS_BITMAPINFOHEADER& bmi = info->bmiHeader;
  if (bmi.biCompression != ks_guids::kFourccNv12) return;
  bmi.biPlanes = 1;
  bmi.biBitCount = 12;
  // biHeight is widened before it is negated, so the most negative LONG does not overflow.
  bmi.biSizeImage = static_cast<ULONG>(bmi.biWidth) *
                    static_cast<ULONG>(bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight) * 3 / 2;
}

}  // namespace forms
