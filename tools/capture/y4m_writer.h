// YUV4MPEG2 files (.y4m) of captured frames: YUY2 as planar 4:2:2, NV12 as planar 4:2:0, RGB as 4:4:4.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/output_file.h"
#include "tools/capture/video_format.h"

namespace capture_tool {

// The stream header: "YUV4MPEG2 W.. H.. F<num>:<den> Ip A1:1 C<chroma>\n". Chroma is C422 for YUY2, C420mpeg2 for
// NV12 (chroma sited with the left luma column, between rows) and C444 for RGB.
std::string Y4mStreamHeader(const FrameLayout& layout, Fraction rate);

// One frame's planes as the file holds them: Y, then U, then V, each top row first. YUY2 and NV12 keep their samples;
// RGB is converted with BT.601 studio-range integers:
//   Y = 16 + (66 R + 129 G + 25 B + 128) >> 8
//   U = 128 + (-38 R - 74 G + 112 B + 128) >> 8
//   V = 128 + (112 R - 94 G - 18 B + 128) >> 8
void ToY4mPlanes(const FrameLayout& layout, const uint8_t* frame, std::vector<uint8_t>& planes);

// The stream header padded with an X parameter (which readers skip) to `length` bytes, newline included, so that a
// header with another rate can replace it in place. Empty when the header needs more than `length`.
std::string Y4mPaddedHeader(const FrameLayout& layout, Fraction rate, size_t length);

// Writes whole frames only: a frame the disk takes only in part is cut off again, so the file stays readable.
class Y4mWriter {
 public:
  // Starts the file with `rate` in a header that has room for any other rate.
  Y4mWriter(const std::string& path, const FrameLayout& layout, Fraction rate);
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  // Appends a frame; false (with Error()) once a write failed.
  bool WriteFrame(const uint8_t* frame);
  // Puts `rate` into the header when given, and closes the file; false when it was not written whole.
  bool Close(std::optional<Fraction> rate = std::nullopt);

  uint64_t Frames() const { return frames_; }
  uint64_t Bytes() const { return file_.Bytes(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  FrameLayout layout_;
  OutputFile file_;
  size_t headerBytes_;
  std::vector<uint8_t> planes_;
  uint64_t frames_ = 0;
};

}  // namespace capture_tool
