// Row functions of the packed 4:2:0 transports: one YUY2 row from a line's luma and two lines' chroma.
#pragma once

#include <stdint.h>

namespace imaging {

// A packed line is a run of 12-byte groups of 8 pixels: Y0..Y3, C0..C3, Y4..Y7, where Cm is the chroma of
// pixels 2m and 2m + 1. (The 24-byte groups of 16 pixels are two such groups back to back.)
// Output macropixel m is (Y 2m, U m, Y 2m + 1, V m), with U taken from the chroma bytes of `uLine` and V from
// those of `vLine`.

// Luma from the packed line `lumaLine`; width is a multiple of 8.
void PackedLineToYuy2Row_C(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                           int32_t width);
void PackedLineToYuy2Row_SSE2(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                              int32_t width);

// Luma from `width` plain luma bytes (transport 2's luma lines); width is a multiple of 8.
void LumaLineToYuy2Row_C(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out, int32_t width);
void LumaLineToYuy2Row_SSE2(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                            int32_t width);

// The AVX2 rows run only where RowKind::Avx2 was chosen, inside the frame's extended-state save (frame_rows.h).
void PackedLineToYuy2Row_AVX2(const uint8_t* lumaLine, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                              int32_t width);
void LumaLineToYuy2Row_AVX2(const uint8_t* luma, const uint8_t* uLine, const uint8_t* vLine, uint8_t* out,
                            int32_t width);

}  // namespace imaging
