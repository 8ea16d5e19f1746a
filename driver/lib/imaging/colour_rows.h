// Row functions of the colour conversions: one YUY2 row into RGB or into an NV12 luma or chroma row.
#pragma once

#include <stdint.h>

namespace imaging {

// `macropixels` YUY2 macropixels into 2 x macropixels pixels of B, G, R (RGB24) or B, G, R, `fourthByte` (RGB32).
// The RGB24 rows take the fourth byte too, unused, so that either kind of row fits one row pointer.
void Yuy2ToRgb24Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);
void Yuy2ToRgb24Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);
void Yuy2ToRgb32Row_C(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);
void Yuy2ToRgb32Row_SSE2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);
// The AVX2 rows run only where RowKind::Avx2 was chosen, inside the frame's extended-state save (frame_rows.h).
void Yuy2ToRgb24Row_AVX2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);
void Yuy2ToRgb32Row_AVX2(const uint8_t* yuy2, uint8_t* rgb, int32_t macropixels, uint8_t fourthByte);

// The `width` luma bytes (bytes 0, 2, 4, ...) or the `width` chroma bytes (bytes 1, 3, 5, ...: U, V pairs) of a
// YUY2 row of `width` pixels; an odd width ends on the Y0 or U of its last, half macropixel.
void Yuy2LumaRow_C(const uint8_t* yuy2, uint8_t* out, int32_t width);
void Yuy2LumaRow_SSE2(const uint8_t* yuy2, uint8_t* out, int32_t width);
void Yuy2ChromaRow_C(const uint8_t* yuy2, uint8_t* out, int32_t width);
void Yuy2ChromaRow_SSE2(const uint8_t* yuy2, uint8_t* out, int32_t width);
void Yuy2LumaRow_AVX2(const uint8_t* yuy2, uint8_t* out, int32_t width);
void Yuy2ChromaRow_AVX2(const uint8_t* yuy2, uint8_t* out, int32_t width);

}  // namespace imaging
