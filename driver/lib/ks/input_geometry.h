// The input geometries a capture channel accepts, the same for every board family.
#pragma once

#include "driver/common/kernel.h"

// 1 when a w x h input (lines per field when `interlaced`) is accepted: progressive up to 1920 x 1200, interlaced
// 1920 x 540, 720 x 288 or 720 x 240; 0 otherwise.
LONG IsSupportedInputFormat(ULONG width, ULONG height, ULONG interlaced);
