// PNG files without a compression library: 8-bit RGB, every row unfiltered, the zlib stream in stored deflate blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture_tool {

// CRC-32 as PNG chunks use it (polynomial 0xEDB88320, reflected, inverted before and after); `crc` continues an
// earlier value.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 as zlib streams end with it; `adler` continues an earlier value.
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// A whole PNG file of a width x height picture given as R, G, B bytes, rows top first and 3 x width bytes apart.
std::vector<uint8_t> EncodePngRgb(uint32_t width, uint32_t height, const uint8_t* rgb);

}  // namespace capture_tool
