// A frame's size in pixels, and the bytes of a tight YUY2 frame of it.
#pragma once

#include <stddef.h>

#include <string>

namespace imaging_bench {

struct Size {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

inline size_t Yuy2Bytes(Size s) { return 2 * static_cast<size_t>(s.width) * s.height; }

}  // namespace imaging_bench
