// A video pin's output formats and their geometry: the row bytes of each format, the largest image a format may
// need, the row pitch a stream buffer's size implies, and the NV12 header fix-up.
#pragma once

#include "driver/common/kernel.h"

#include <ksmedia.h>

namespace forms {

// CVideoCapturePin::m_nOutputFormat values.
constexpr ULONG kOutputRgb = 0;  // RGB24 or RGB32, by biBitCount
constexpr ULONG kOutputYuy2 = 1;
constexpr ULONG kOutputNv12 = 2;
// A compression the pin has no canvas for (refused at ACQUIRE); its rows count 4 bytes a pixel.
constexpr ULONG kOutputOther = 3;

// Bytes of one tight output row of `width` pixels: RGB rows rounded up to 4 bytes, the NV12 luma row, 2 a pixel for
// YUY2 and 4 a pixel for any other `outputFormat`.
ULONGLONG OutputRowBytes(ULONG width, ULONG outputFormat, ULONG bitCount);

// The most bytes an image of this format can need: every row at the widest pitch InferOutputPitch may choose (and
// the chroma plane of NV12 at the same pitch).
ULONGLONG LargestOutputImage(ULONG width, ULONG height, ULONG outputFormat, ULONG bitCount);

// The row pitch of a stream buffer of `bufferBytes` whose size differs from the format's image size; 0 when width,
// height or bufferBytes is 0. `outputFormat`: 0 RGB (by `bitCount`), 1 YUY2, 2 NV12;
// candidates are the tight row rounded up to 16, 32, ... 1024 bytes.
ULONG InferOutputPitch(ULONG width, ULONG height, ULONG outputFormat, ULONG bitCount, ULONG bufferBytes);

// For 'NV12': 1 plane, 12 bits per pixel and the planar image size.
void FixNV12VideoInfo(PKS_VIDEOINFOHEADER info);

}  // namespace forms
