// The strict data intersection of the pins that answer only a caller whose range is one they offer, caps and all: the
// answer's format and image size, shared by the families whose pins negotiate so.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"

#include <ksmedia.h>

namespace forms {
namespace strict_format {

// Where the caller's range keeps its video info header, and the bytes of that header in front of the bitmap header.
constexpr ULONG kCallerVideoInfoOffset = offsetof(KS_DATARANGE_VIDEO, VideoInfoHeader);  // 208
constexpr ULONG kVideoInfoFixedBytes = offsetof(KS_VIDEOINFOHEADER, bmiHeader);          // 48
constexpr ULONG kCapsBytes = sizeof(KS_VIDEO_STREAM_CONFIG_CAPS);                         // 128
// A bitmap header size this large would wrap the sizes computed from it.
constexpr ULONG kLargestHeaderSize = 0xFFFFFFCF;

// The answer's image size: rows of biBitCount x biWidth bits rounded up to 4 bytes, |biHeight| of them; -1 when it
// is negative or does not fit the 32-bit fields it goes to.
inline LONGLONG ImageBytesOf(const KS_BITMAPINFOHEADER& bmi) {
  const LONGLONG rowBytes = ((static_cast<LONGLONG>(bmi.biBitCount) * bmi.biWidth + 31) >> 5) * 4;
  const LONGLONG height = bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight;
  if (rowBytes < 0 || rowBytes > 0xFFFFFFFFll) return -1;
  const ULONGLONG bytes = static_cast<ULONGLONG>(rowBytes) * static_cast<ULONGLONG>(height);
  return bytes > 0xFFFFFFFFull ? -1 : static_cast<LONGLONG>(bytes);
}

// The answer to a caller whose range is the offered one in its flags and whole caps: the offered data format with the
// caller's video info header and the image size its bitmap header implies. STATUS_NO_MATCH for another caller;
// STATUS_INVALID_PARAMETER for a header outside the caller's range, shorter than a bitmap header, with a frame
// interval of 0 or less or an image of more than 32 bits of bytes; with a buffer of 0 bytes, the size of the answer
// and STATUS_BUFFER_OVERFLOW.
inline NTSTATUS AnswerStrictIntersection(PKSDATARANGE callerRange, PKSDATARANGE descriptorRange, ULONG bufferSize,
                                         PVOID data, PULONG dataSize) {
  const auto* caller = reinterpret_cast<const KS_DATARANGE_VIDEO*>(callerRange);
  const auto* offered = reinterpret_cast<const KS_DATARANGE_VIDEO*>(descriptorRange);
  if (!IsEqualGUID(callerRange->Specifier, ks_guids::kSpecifierVideoInfo) ||
      callerRange->FormatSize < sizeof(KS_DATARANGE_VIDEO) ||
      caller->bFixedSizeSamples != offered->bFixedSizeSamples ||
      caller->bTemporalCompression != offered->bTemporalCompression ||
      caller->StreamDescriptionFlags != offered->StreamDescriptionFlags ||
      caller->MemoryAllocationFlags != offered->MemoryAllocationFlags ||
      !RtlEqualMemory(&caller->ConfigCaps, &offered->ConfigCaps, kCapsBytes))
    return STATUS_NO_MATCH;

  // The caller's header must lie within its range and be a whole bitmap header: the answer's image size is written
  // 20 bytes into it. A frame interval of 0 or less would be divided by when the format is published.
  const KS_VIDEOINFOHEADER& info = caller->VideoInfoHeader;
  const ULONG headerSize = info.bmiHeader.biSize;
  if (headerSize > kLargestHeaderSize || headerSize < sizeof(KS_BITMAPINFOHEADER) ||
      callerRange->FormatSize < static_cast<ULONGLONG>(kCallerVideoInfoOffset) + kVideoInfoFixedBytes + headerSize ||
      info.AvgTimePerFrame <= 0)
    return STATUS_INVALID_PARAMETER;
  const LONGLONG imageBytes = ImageBytesOf(info.bmiHeader);
  if (imageBytes < 0) return STATUS_INVALID_PARAMETER;

  const ULONG videoInfoBytes = kVideoInfoFixedBytes + headerSize;
  const ULONG resultSize = sizeof(KSDATAFORMAT) + videoInfoBytes;
  if (bufferSize == 0) {
    *dataSize = resultSize;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferSize < resultSize) return STATUS_BUFFER_TOO_SMALL;

  auto* format = static_cast<PKSDATAFORMAT>(data);
  RtlCopyMemory(format, descriptorRange, sizeof(KSDATAFORMAT));
  format->FormatSize = resultSize;
  auto* answer = reinterpret_cast<PKS_VIDEOINFOHEADER>(format + 1);
  RtlCopyMemory(answer, &info, videoInfoBytes);
  answer->bmiHeader.biSizeImage = static_cast<ULONG>(imageBytes);
  format->SampleSize = static_cast<ULONG>(imageBytes);
  *dataSize = resultSize;
  return STATUS_SUCCESS;
}

}  // namespace strict_format

}  // namespace forms
