// What the frame fills of board families 1, 2, 3, 6 and 7 make of one frame the board sent, rebuilt from the video
// processing library, and the stamp read back from such an output frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/pattern/test_picture.h"

namespace video_test {

enum class OutputKind { kYuy2, kNv12, kRgb32, kRgb24 };

// The channel's brightness, contrast and saturation as the picture-control properties set them (128: neutral).
struct PictureControls {
  uint8_t brightness = 128;
  uint8_t contrast = 128;
  uint8_t saturation = 128;
};

// An input in the board's YUY2 transport and the pin's output format. The output is tight: rows of the format's
// width without padding (RGB rows rounded up to 4 bytes).
struct FramePipeline {
  uint32_t inputWidth;
  uint32_t inputLines;  // lines per field when interlaced
  bool interlaced;
  OutputKind kind;
  int32_t width;
  int32_t height;  // biHeight: positive RGB is stored bottom-up
  bool rotated;    // landscape input turned to a 1080 x 1920 portrait output
  PictureControls picture;

  uint32_t InputFrameHeight() const { return interlaced ? 2 * inputLines : inputLines; }
  uint32_t OutputHeight() const { return static_cast<uint32_t>(height < 0 ? -height : height); }
  uint32_t OutputBytes() const;
};

// Picture `frame` of `channel` as the board carried it, decoded to the whole frame, adjusted unless the controls
// are neutral, scaled (or scaled to 1920 x 1080 and transposed when rotated) and converted to the output format.
std::vector<uint8_t> ExpectedOutput(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// What board family 8's fill makes of it, and family 9's: the same, with every reduction but the fixed pairs by
// nearest neighbour, and RGB32 pixels (family 8's) ending in 0.
std::vector<uint8_t> ExpectedFamily8Output(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// What board family 2's frame fill makes of one captured frame (`captured`: tight YUY2 rows of the input width,
// one per field line when interlaced): each field line written twice, adjusted unless the controls are neutral, then
// at another size scaled by the 4096-limit scaler (a reduction of even widths into RGB through a YUY2 frame, any
// other RGB size picked from whole source macropixels straight into RGB) and converted. Tight output as above; the
// family has no rotation.
std::vector<uint8_t> ExpectedFamily2Picture(const FramePipeline& pipeline, const uint8_t* captured);
// The same for picture `frame` of `channel` as the board carried it.
std::vector<uint8_t> ExpectedFamily2Output(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// What board family 3's frame fill makes of one captured frame (`captured` as above): field lines doubled with the
// last two rows repeating the two before them, or a progressive frame with its last row black; adjusted unless the
// controls are neutral; at another size a reduction within one 1024 x 768 capture buffer by the area average, a
// 720 x 480 input letterboxed into 720 x 576, any other size by the scaler's fixed routines and nearest neighbour;
// converted. Tight output as above; the family's inputs have no rotation.
std::vector<uint8_t> ExpectedFamily3Picture(const FramePipeline& pipeline, const uint8_t* captured);
// The same for picture `frame` of `channel` as the board carried it.
std::vector<uint8_t> ExpectedFamily3Output(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// How board family 6's pipeline brings a decoded frame to the output size (or, for a rotated output, to the landscape
// 1920 x 1080 frame it then transposes): not at all, by the fixed 1280 x 720 to 1920 x 1080 routine, by doubling
// both dimensions, by nearest neighbour on whole macropixels, or by the area average.
enum class Family6Scaling { kNone, kFixed, kDoubling, kNearest, kArea };

// What board family 6's pipeline makes of one captured frame (`captured`: the board's bytes in `transport` 0, 1 or 2,
// one field's lines when interlaced): decoded to the whole frame, field lines doubled, the last two rows repeating
// rows h-3 and h-4 in an interlaced frame and in every frame of transport 1 (whose lines each pair with the one after
// them); brought to the output size by `scaling` and, when rotated, transposed (input pixel (x, y) at output row x,
// column y); then adjusted unless the controls are neutral, and converted. Rows are `pitch` bytes apart (0: tight), a YUY2 row's
// tail black (16, 128, ...) and an RGB row's zero; an NV12 chroma plane shares the pitch.
std::vector<uint8_t> ExpectedFamily6Output(const FramePipeline& pipeline, uint32_t transport, Family6Scaling scaling,
                                           const uint8_t* captured, int32_t pitch);

// The same for picture `frame` of `channel` in the YUY2 transport (0), at the output's size unchanged and at any
// other size reduced by the area average; empty for a size the area average does not serve.
std::vector<uint8_t> ExpectedFamily6Output(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// What board family 7's fill makes of picture `frame` of `channel` in the YUY2 transport: the picture at the output's
// size, or one of the family's fixed conversions (1920 x 1080 to 1280 x 720 or 800 x 600, 1280 x 720 to 1920 x 1080
// or 800 x 600); empty for an interlaced input or a size it does not convert, which give message frames.
std::vector<uint8_t> ExpectedFamily7Output(const FramePipeline& pipeline, unsigned channel, uint32_t frame);

// The stamp of an output frame: each stamp cell's centre looked up where the scaling put it, read as luma (the
// green of RGB). Meaningful while the output keeps the 8-pixel cells at least about 2 pixels wide; empty when the
// output carries no readable stamp.
std::optional<sim::pattern::Stamp> ReadOutputStamp(const FramePipeline& pipeline, const uint8_t* output);
// The same for family 3's fill, whose 720 x 480 input in a 720 x 576 frame keeps its rows between two bars of 48.
std::optional<sim::pattern::Stamp> ReadFamily3OutputStamp(const FramePipeline& pipeline, const uint8_t* output);

}  // namespace video_test
