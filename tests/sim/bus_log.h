// Reads a fake bus's event log as the parts and halves one channel delivered, each with the data that preceded it.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sim/fake_bus.h"

namespace sim_test {

struct VideoPart {
  bool first;         // bit 0 of the part status the interrupt routine read
  uint32_t sequence;  // bits 1-16
  bool written;       // data landed in the channel's frame area since its previous interrupt
  uint64_t offset;    // where the data began, from the start of the block
  uint64_t bytes;
  std::vector<uint8_t> data;  // when the bus kept data
};

struct AudioHalf {
  uint32_t latch;  // the half status the interrupt routine read
  bool written;
  uint64_t offset;  // from the start of the audio area
  std::vector<uint8_t> data;
};

// Video channel ch's parts in the order of their interrupts; its frame area is the start of block ch.
std::vector<VideoPart> VideoParts(const std::vector<BusEvent>& events, unsigned ch);
// The same with the frame area [areaStart, areaStart + areaBytes) on the bus.
std::vector<VideoPart> VideoPartsIn(const std::vector<BusEvent>& events, unsigned ch, uint64_t areaStart,
                                    uint64_t areaBytes);
// Checks that parts a and b of one frame were both written, `a` the frame's first `firstBytes` from its start and `b`
// the rest of its `frameBytes`; `frame` is then what they make together.
void JoinTwoParts(const VideoPart& a, const VideoPart& b, uint64_t firstBytes, uint64_t frameBytes,
                  std::vector<uint8_t>& frame);
// Audio index a's halves (4: the line-in, whose area lies in block 0).
std::vector<AudioHalf> AudioHalves(const std::vector<BusEvent>& events, unsigned a);
// The same with the audio area at `areaStart` on the bus.
std::vector<AudioHalf> AudioHalvesIn(const std::vector<BusEvent>& events, unsigned a, uint64_t areaStart);
// Checks the first `count` halves of audio index a: alternately at the area's start (latched as the first half) and
// one stride in, each written with the channel's pattern from the sample its right channel counts. A board that
// falls behind its timeline skips whole pairs of halves, so each half's first sample is read from it: whole halves,
// the first at 0, rising.
void ExpectPatternHalves(const std::vector<AudioHalf>& halves, unsigned a, unsigned count);

}  // namespace sim_test
