// The video pin's message-frame canvas: created over the pin's work buffer for its output format at ACQUIRE.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

class CVideoCapturePin;

// Chooses the canvas for the pin's format, sets m_nOutputFormat, and hands the canvas to the pin's bag.
// STATUS_INVALID_PARAMETER for a format without a canvas, STATUS_INSUFFICIENT_RESOURCES when it cannot be made.
NTSTATUS CreatePinCanvas(CVideoCapturePin* pin);
// Takes the canvas out of the pin's bag and frees it.
void DestroyPinCanvas(CVideoCapturePin* pin);

}  // namespace family1
