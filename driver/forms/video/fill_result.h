// What a family's frame fill answers for a video pin's buffer, and what the pin does with it.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

constexpr LONG kFillWritten = 0;      // the frame was written: the buffer goes out whole
constexpr LONG kFillNothingNew = -1;  // no new frame: the buffer waits for the next pass
constexpr LONG kFillMessage = -2;     // a message frame is drawn in its place

}  // namespace forms
