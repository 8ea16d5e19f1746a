// What a simulated board has done so far, for tests to check against what the driver saw.
#pragma once

#include <array>
#include <cstdint>

#include "sim/engines/engine_counters.h"

namespace sim {

// By register index: channels the board does not have stay at 0.
struct BoardCounters {
  std::array<VideoCounters, 4> video{};
  std::array<AudioCounters, 5> audio{};  // index 4: the line-in
  uint64_t dmaErrors = 0;                // transfers outside the windows or refused by the bus
  uint64_t dmaWritesAfterRemoval = 0;
  uint64_t undecodedAccesses = 0;        // register accesses at offsets the board does not decode
};

}  // namespace sim
