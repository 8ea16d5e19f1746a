// Code-generation helpers of the SSE2 rows: helpers kept inside their loops, and constants kept as multiplies.
#pragma once

#include <emmintrin.h>

// At -O2 a helper called twice may stay a call, and its vectors then pass through memory.
#define IMAGING_INLINE inline __attribute__((always_inline))

namespace imaging {

// Hides a constant from the optimiser, which would otherwise turn a 16-bit multiply by it into a longer run of
// shifts and adds.
IMAGING_INLINE __m128i OpaqueConstant(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

}  // namespace imaging
