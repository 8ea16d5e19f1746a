// Transpose kernels: a band of YUY2 source rows written into the columns of the portrait frame.
#pragma once

#include <stdint.h>

namespace imaging {

// Transposes source rows [0, rows) of `macropixels` macropixels each; pixel i of the destination rows belongs to
// source row i. Pitches in bytes.
void TransposeRows_C(const uint8_t* source, int64_t sourcePitch, int32_t rows, int32_t macropixels,
                     uint8_t* destination, int64_t destinationPitch);
void TransposeRows_SSE2(const uint8_t* source, int64_t sourcePitch, int32_t rows, int32_t macropixels,
                        uint8_t* destination, int64_t destinationPitch);

}  // namespace imaging
