// libyuv's nearest equivalents of the library's conversions and area downscale: the yardsticks behind x_libyuv.
// Each makes frames of its own, of the sizes the library's case reads and writes, filled with random bytes.
#pragma once

#include <string>

#include "bench/timed_case.h"

namespace imaging_bench {

// YUY2ToARGB: B, G, R, A bytes, as the library's RGB32.
MakeFrameWork LibyuvYuy2ToRgb32(int width, int height);
// YUY2ToI422 into planes, then I422ToRGB24 (B, G, R bytes): libyuv has no YUY2 to RGB24 of its own.
MakeFrameWork LibyuvYuy2ToRgb24(int width, int height);
// YUY2ToNV12.
MakeFrameWork LibyuvYuy2ToNv12(int width, int height);
// I422Scale with the box filter: the luma plane and the two half-width chroma planes each averaged on their own, as
// the library averages YUY2's luma, U and V; libyuv has no scaler of packed 4:2:2.
MakeFrameWork LibyuvBoxDownscale422(int inputWidth, int inputHeight, int outputWidth, int outputHeight);

// The version of the libyuv headers the benchmark was built with.
std::string LibyuvVersion();

}  // namespace imaging_bench
