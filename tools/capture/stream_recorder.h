// What the tool does with each frame a stream delivers: classify and count it, queue every Nth for the .y4m, and
// keep a few spread over the capture for the contact sheet. Take runs on the reading thread and never waits for the
// disk: the .y4m is written by the write queue's thread.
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
#include "tools/capture/write_queue.h"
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
  // Keeps every `every`-th delivered frame in `y4m` (written through `queue`) and `samples` frames for the contact
  // sheet, taken at the first frame after each of `samples` moments spread evenly over `duration`.
  StreamRecorder(const StreamSetup& setup, std::unique_ptr<Y4mWriter> y4m, WriteQueue& queue, uint32_t every,
                 unsigned samples, std::chrono::milliseconds duration);

  // A frame completed `elapsed` after the capture started, while the channel's input was `input`.
  void Take(const DeliveredFrame& frame, std::chrono::steady_clock::duration elapsed, const VideoInput& input);
  // Once the queue has written everything: puts the rate the stream delivered at into the .y4m's header and closes
  // it; false with `error` set when it was not written whole.
  bool Finish(std::string& error);

  const StreamSetup& Setup() const { return setup_; }
  // The capture ended `elapsed` after it started: frames due after the last one count as missing at the end.
  void MarkEnd(std::chrono::steady_clock::duration elapsed);
  FrameTally Tally() const;
  const Y4mWriter& File() const { return *y4m_; }
  // Frames meant for the .y4m that the queue had no room for.
  uint64_t NotWritten() const { return notWritten_; }
  // The .y4m's rate: the rate the stream delivered at (the negotiated one when too little came to tell), with
  // every `every`-th frame kept.
  Fraction FileRate() const;
  // One cell per sample moment, empty where no frame came after it.
  std::vector<SheetCell> Samples() const;

 private:
  StreamSetup setup_;
  std::unique_ptr<Y4mWriter> y4m_;
  WriteQueue& queue_;
  uint32_t every_;
  std::chrono::milliseconds duration_;
  FrameCounter counter_;
  std::optional<uint64_t> previousHash_;
  std::optional<VideoInput> previousInput_;
  uint64_t notWritten_ = 0;
  std::optional<int64_t> end_;  // 100 ns units, as the frames' arrival
  std::vector<SheetCell> samples_;
  size_t nextSample_ = 0;
};

}  // namespace capture_tool
