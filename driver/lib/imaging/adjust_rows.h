// Row functions of the picture adjustment: one run of YUY2 macropixels adjusted in place.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace imaging {

struct AdjustGains {
  int32_t contrastGain;
  int32_t brightnessOffset;
  int32_t saturationGain;
};

void AdjustRow_C(uint8_t* pixels, size_t macropixels, const AdjustGains& gains);

// Exact for gains of 0..32767 and a brightness offset of -127..127 (every value a video pin derives except
// brightness 0); AdjustRowFitsSSE2 says whether `gains` are within that range.
bool AdjustRowFitsSSE2(const AdjustGains& gains);
void AdjustRow_SSE2(uint8_t* pixels, size_t macropixels, const AdjustGains& gains);
// Exact for the same gains as the SSE2 row; runs only where RowKind::Avx2 was chosen, inside the frame's
// extended-state save (frame_rows.h).
void AdjustRow_AVX2(uint8_t* pixels, size_t macropixels, const AdjustGains& gains);

}  // namespace imaging
