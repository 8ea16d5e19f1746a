// What a delivered frame shows: a message frame or a picture of the simulated input, and the picture's stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tools/capture/video_format.h"

namespace capture_tool {

struct FrameClass {
  bool message = false;
  std::optional<uint32_t> stamp;  // the frame number stamped into the picture
};

// A message frame is black with a line of text: a frame is one when at least three quarters of its pixels, sampled
// every 8th column of every 8th row, have a studio-range luma below 32. The test picture is at most an eighth black
// (one of its eight bars), so a picture never passes for a message.
// The stamp is read only when `stampChannel` is given (the caller knows the frame is at the input's size, so the
// stamp's cells lie where the pattern drew them) and counts only when its channel bits name that channel.
FrameClass ClassifyFrame(const FrameLayout& layout, const uint8_t* frame, std::optional<unsigned> stampChannel);

// A 64-bit hash of a frame's bytes, to tell a repeated frame from a new one where no stamp can be read.
uint64_t FrameHash(const uint8_t* data, size_t size);

}  // namespace capture_tool
