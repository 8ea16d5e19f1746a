// Copies a message frame row by row to the stream buffer's pitch and pads each row with black.
#include "driver/lib/osd/osd_copy.h"

namespace osd {
namespace {

constexpr UCHAR kBlackLuma = 16;
constexpr UCHAR kNeutralChroma = 128;

void FillPadding(PUCHAR padding, SIZE_T bytes, OsdFormat format) {
  switch (format) {
    case OsdFormat::Rgb32:
    case OsdFormat::Rgb24:
      RtlZeroMemory(padding, bytes);
      break;
    case OsdFormat::Yuy2:  // the row is an even number of bytes, so its padding starts on a luma byte
      for (SIZE_T i = 0; i < bytes; ++i) padding[i] = (i & 1) != 0 ? kNeutralChroma : kBlackLuma;
      break;
    case OsdFormat::Nv12:
      RtlFillMemory(padding, bytes, kBlackLuma);
      break;
  }
}

}  // namespace

bool CopyOsdFrame(PUCHAR destination, ULONG destinationBytes, const UCHAR* source, ULONG sourceBytes, ULONG width,
                  ULONG height, OsdFormat format, ULONG pitch, bool setAlpha) {
  if (destination == nullptr || source == nullptr || width == 0 || height == 0 || pitch == 0) return false;
  ULONG pixelBytes;
  switch (format) {
    case OsdFormat::Rgb32: pixelBytes = 4; break;
    case OsdFormat::Rgb24: pixelBytes = 3; break;
    case OsdFormat::Yuy2: pixelBytes = 2; break;
    case OsdFormat::Nv12: pixelBytes = 1; break;
    default: return false;
  }
  const bool nv12 = format == OsdFormat::Nv12;
  if ((format == OsdFormat::Yuy2 || nv12) && (width & 1) != 0) return false;
  if (nv12 && (height & 1) != 0) return false;
  const ULONGLONG rowBytes = static_cast<ULONGLONG>(width) * pixelBytes;
  if (rowBytes > 0xFFFFFFFFull || pitch < rowBytes) return false;
  if (height > sourceBytes / rowBytes || height > destinationBytes / pitch) return false;
  // Both sizes now hold the luma planes, so these products fit.
  const SIZE_T row = static_cast<SIZE_T>(rowBytes);
  const SIZE_T sourceLuma = row * height;
  const SIZE_T destinationLuma = static_cast<SIZE_T>(pitch) * height;
  if (nv12 && (sourceBytes - sourceLuma < sourceLuma / 2 || destinationBytes - destinationLuma < destinationLuma / 2))
    return false;

  const SIZE_T padding = pitch - row;
  PUCHAR out = destination;
  const UCHAR* in = source;
  for (ULONG y = 0; y < height; ++y, in += row, out += pitch) {
    RtlCopyMemory(out, in, row);
    if (format == OsdFormat::Rgb32 && setAlpha)
      for (SIZE_T alpha = 3; alpha < row; alpha += 4) out[alpha] = 255;
    FillPadding(out + row, padding, format);
  }
  if (nv12) {
    for (ULONG y = 0; y < height / 2; ++y, in += row, out += pitch) {
      RtlCopyMemory(out, in, row);
      RtlFillMemory(out + row, padding, kNeutralChroma);
    }
  }
  return true;
}

}  // namespace osd
