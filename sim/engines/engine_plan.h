// What a board tells the shared capture engine about its shape: its channels, how a frame is cut and timed, and how
// its audio halves are laid out. Plain data, fixed for the board's lifetime.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct VideoPlan {
  unsigned channels = 0;  // video channels 0 to channels - 1
  // A frame is written in this many parts, each reported on its own. Parts 0 to partsPerFrame - 2 take the lengths
  // the board is programmed with when the frame begins (EngineRegisters::PartLengthBytes); the last part is the rest
  // of the frame.
  unsigned partsPerFrame = 0;
  // Bit j set: the board reports part j once it landed; the parts after a reported one up to the next reported one
  // form a unit the fault knobs count by. The last part is always reported.
  uint32_t reportedParts = 0;
  // A channel is timed at its input's rate (frames per second), at most `fastestRate`, or at `rateWithoutReport`
  // when the input reports none.
  uint32_t rateWithoutReport = 0;
  uint32_t fastestRate = 0;
  // The capacity (EngineRegisters::FrameCapacityBytes) caps each part on its own rather than the frame as a whole.
  bool capacityCapsEachPart = false;
};

// The video plan of a board whose channels each write a frame in two parts, both reported, timed at the input's rate
// up to 1000 frames a second, or at 60 when the input reports none.
constexpr VideoPlan TwoPartVideoPlan(unsigned channels) {
  return VideoPlan{
      .channels = channels, .partsPerFrame = 2, .reportedParts = 0b11, .rateWithoutReport = 60, .fastestRate = 1000};
}

struct AudioPlan {
  std::vector<unsigned> channels;  // the board's audio channels by index, rising
  uint32_t framesPerHalf = 0;      // stereo sample frames in each half
  uint32_t halfStride = 0;         // bytes from the start of a channel's area to its second half
};

struct EnginePlan {
  VideoPlan video;
  AudioPlan audio;
};

}  // namespace sim
