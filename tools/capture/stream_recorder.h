// What the tool does with each frame a stream delivers: classify and count it, keep every Nth in the .y4m, and keep
// a few spread over the capture for the contact sheet.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/capture/contact_sheet.h"
#include "tools/capture/frame_tally.h"
#include "tools/capture/video_format.h"
#include "tools/capture/video_input.h"
#include "tools/capture/y4m_writer.h"

namespace capture_tool {

struct DeliveredFrame;

struct StreamSetup {
  std::string name;     // "hdvideo1-capture": the stream's files are named after it
  unsigned channel;     // the board's video input, from 0
  FrameLayout layout;   // the negotiated format
  Fraction rate;        // frames per second of the negotiated format
};

class StreamRecorder {
 public:
  // Keeps every `every`-th delivered frame in `y4m` and `samples` frames for the contact sheet, taken at the first
  // frame after each of `samples` moments spread evenly over `duration`.
  StreamRecorder(const StreamSetup& setup, std::unique_ptr<Y4mWriter> y4m, uint32_t every, unsigned samples,
                 std::chrono::milliseconds duration);

  // A frame completed `elapsed` after the capture started, while the channel's input was `input`.
  void Take(const DeliveredFrame& frame, std::chrono::milliseconds elapsed, const VideoInput& input);
  // Closes the .y4m; false with `error` set when it was not written whole.
  bool Finish(std::string& error);

  const StreamSetup& Setup() const { return setup_; }
  const FrameTally& Tally() const { return counter_.Tally(); }
  const Y4mWriter& File() const { return *y4m_; }
  // One cell per sample moment, empty where no frame came after it.
  std::vector<SheetCell> Samples() const;

 private:
  StreamSetup setup_;
  std::unique_ptr<Y4mWriter> y4m_;
  uint32_t every_;
  std::chrono::milliseconds duration_;
  FrameCounter counter_;
  std::optional<uint64_t> previousHash_;
  std::vector<SheetCell> samples_;
  size_t nextSample_ = 0;
};

}  // namespace capture_tool
