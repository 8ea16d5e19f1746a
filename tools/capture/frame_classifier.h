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
// (one of its eight bars), so a picture never passes for a message. Where the driver draws the text over colour bars
// (family 6), a frame is one when its row 1 is the eight bars from white to black, every pixel: a picture's row 1
// crosses the stamp's cells (its channel's cells are black on channel 0), and on channel c its bars start at bar c.
// The picture the frame was made from, for reading its stamp: the simulated input's channel and frame size.
struct StampSource {
  unsigned channel;
  uint32_t width;   // the input's frame, before the driver scaled it to the layout's size
  uint32_t height;
};

// Whether the stamp's cells survive the scaling from `source` to `layout`: the frame keeps the input's shape (within
// 1%; a frame of another shape may be cropped or letterboxed, and its top left shows something else), and each
// cell is at least 3 pixels either way, so that its centre keeps the cell's own value.
bool StampSurvives(const FrameLayout& layout, const StampSource& source);

// The stamp is read only when `source` is given (the caller knows the frame shows that input's picture), at each
// cell's centre scaled from the input's size to the frame's, and counts only when its channel bits name that channel.
FrameClass ClassifyFrame(const FrameLayout& layout, const uint8_t* frame, const std::optional<StampSource>& source);

// A 64-bit hash of a frame's bytes, to tell a repeated frame from a new one where no stamp can be read.
uint64_t FrameHash(const uint8_t* data, size_t size);

}  // namespace capture_tool
