// The contact sheet: a grid of sampled frames, one row per stream, downscaled and captioned, as an RGB picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/video_format.h"

namespace capture_tool {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // R, G, B; rows top first, 3 x width bytes apart
};

// The frame fitted into a box of boxWidth x boxHeight with its aspect kept, each pixel the average of the frame's
// pixels under it. YUV becomes RGB with the driver's BT.601 conversion.
RgbImage MakeThumbnail(const FrameLayout& layout, const uint8_t* frame, uint32_t boxWidth, uint32_t boxHeight);

struct SheetCell {
  std::optional<RgbImage> picture;  // empty: no frame was sampled
  std::string caption;
};

struct SheetRow {
  std::string title;
  std::vector<SheetCell> cells;
};

constexpr uint32_t kThumbnailWidth = 320;
constexpr uint32_t kThumbnailHeight = 180;

// Rows under their titles, cells of kThumbnailWidth x kThumbnailHeight with their captions below, on dark grey.
RgbImage ComposeContactSheet(const std::vector<SheetRow>& rows, uint32_t columns);

}  // namespace capture_tool
