// One piece of the capture engine's work: what it writes where, and what it reports once that landed.
#pragma once

#include <cstdint>

#include "sim/dma_engine.h"
#include "sim/pattern/packed_layouts.h"

namespace sim {

// The frame a video part belongs to, as the board captured it.
struct FrameContent {
  pattern::Layout layout = pattern::Layout::kYuy2;
  uint32_t width = 0;
  uint32_t lines = 0;
  uint64_t frameBytes = 0;  // the frame as delivered: the layout's bytes, capped at the engine's capacity
  uint32_t frameNumber = 0;
  bool black = false;       // protected input: the picture is blanked
};

struct DmaJob {
  enum class Kind { kVideoPart, kAudioHalf };
  Kind kind = Kind::kVideoPart;
  unsigned channel = 0;  // video channel, or audio index
  uint64_t epoch = 0;    // the stream run the job belongs to
  unsigned part = 0;     // video: the part of its frame (0 the first); audio: 0 the first half, 1 the second

  // Data: `bytes` from `sourceOffset` of the frame (video) or one audio half, to `deviceAddress`.
  bool write = false;
  uint64_t deviceAddress = 0;
  uint64_t sourceOffset = 0;
  uint64_t bytes = 0;
  FrameContent frame;
  uint64_t firstSample = 0;
  AddressWindows windows;

  // Report: once the data landed, the board shows the part (with `sequence`, the frame's number as reported) or half.
  bool report = false;
  uint32_t sequence = 0;
};

}  // namespace sim
