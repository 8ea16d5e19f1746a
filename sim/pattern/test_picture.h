// The test picture of the simulated inputs: colour bars, a moving block and the frame number stamped in cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim::pattern {

struct Yuv {
  uint8_t y, u, v;
  bool operator==(const Yuv&) const = default;
};

// 100% colour bars, 8-bit studio-range BT.601: white, yellow, cyan, green, magenta, red, blue, black. Channel c starts
// with bar c (mod 8), so the channels of one board are told apart at a glance. No colour of the picture has a byte
// 0x55: the word a capture driver may leave in a consumed frame (0x55AAAA55) can then never form in any layout.
inline constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                 {106, 202, 222}, {81, 90, 240},  {41, 240, 110},  {16, 128, 128}};
inline constexpr Yuv kBlockColour = {150, 44, 200};
inline constexpr Yuv kStampOne = {235, 128, 128};
inline constexpr Yuv kStampZero = {16, 128, 128};
inline constexpr Yuv kBlack = {16, 128, 128};

// The moving block: kBlockSize pixels square (clipped to the picture), kBlockStep pixels further right every frame,
// wrapping; its top row is a multiple of 4 so that 4:2:0 layouts carry its chroma unchanged.
inline constexpr uint32_t kBlockSize = 64;
inline constexpr uint32_t kBlockStep = 16;

// The stamp: one row of kStampCell x kStampCell cells at the top left, bit i of the frame number in cell i
// (i = 0..31) and bit j of the channel in cell 32 + j (j = 0..3); a one is white, a zero black.
inline constexpr uint32_t kStampCell = 8;
inline constexpr uint32_t kStampFrameBits = 32;
inline constexpr uint32_t kStampChannelBits = 4;
inline constexpr uint32_t kStampCells = kStampFrameBits + kStampChannelBits;

struct Rect {
  uint32_t x, y, width, height;
};

// The bar under column x of a picture `width` pixels wide on `channel`.
Yuv BarColour(unsigned channel, uint32_t width, uint32_t x);

// Where the block of `frame` lies in a width x height picture.
Rect BlockRect(uint32_t frame, uint32_t width, uint32_t height);

// The colour of pixel (x, y) of `frame` on `channel`: stamp over block over bars.
Yuv PatternPixel(unsigned channel, uint32_t frame, uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// Row y of the picture in YUY2 (Y0 U Y1 V, 2 x width bytes): each pair of pixels carries the chroma of its first
// pixel; an odd last pixel has its Y and U only.
void PatternRowYuy2(unsigned channel, uint32_t frame, uint32_t width, uint32_t height, uint32_t y, uint8_t* out);

// A row of the bars alone in YUY2, as PatternRowYuy2 lays rows out.
void BarsRowYuy2(unsigned channel, uint32_t width, uint8_t* out);

// Whether cell `cell` of the stamp of `frame` on `channel` shows a one.
bool StampBit(unsigned channel, uint32_t frame, uint32_t cell);

// Whether row y changes from frame to frame (it crosses the stamp or the block's band); every other row shows only
// the bars.
bool RowChangesWithFrame(uint32_t width, uint32_t height, uint32_t y);

struct Stamp {
  unsigned channel;
  uint32_t frame;
  bool operator==(const Stamp&) const = default;
};

// Reads the stamp back from a YUY2 picture whose rows lie `pitch` bytes apart (the luma at each cell's centre, split
// at 128). Empty when the picture is too small to hold the whole stamp.
std::optional<Stamp> DecodeStamp(const uint8_t* yuy2, uint32_t width, uint32_t height, size_t pitch);

}  // namespace sim::pattern
