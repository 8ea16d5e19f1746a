// Producing one output frame for a video pin from its client slot: buffer choice, transport decoding, picture
// adjustment, scaling or rotation, and colour conversion.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

class CVideoCapturePin;

constexpr LONG kFillWritten = 0;
constexpr LONG kFillNothingNew = -1;
constexpr LONG kFillMessage = -2;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch);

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

}  // namespace family1
