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

// The row pitch of a stream buffer of `bufferBytes` whose size differs from the format's image size; 0 when width,
// height or bufferBytes is 0. `outputFormat`: 0 RGB (by `bitCount`), 1 YUY2, 2 NV12.
ULONG InferOutputPitch(ULONG width, ULONG height, ULONG outputFormat, ULONG bitCount, ULONG bufferBytes);

}  // namespace family1
