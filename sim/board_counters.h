// What a simulated board has done so far, for tests to check against what the driver saw.
#pragma once

#include <array>
#include <cstdint>

#include "sim/engines/engine_counters.h"
#include "sim/register_map.h"

namespace sim {

// By register index: channels the board does not have stay at 0.
struct BoardCounters {
  std::array<VideoCounters, reg::kMaxChannels> video{};
  std::array<AudioCounters, reg::kMaxChannels> audio{};  // index 4: the line-in on a board with one
  // Writes of REG_OUTPUT_SIZE ch and REG_OUTPUT_RATE ch the board took (none while it did not answer).
  std::array<uint64_t, reg::kMaxChannels> outputSizeWrites{};
  std::array<uint64_t, reg::kMaxChannels> outputRateWrites{};
  uint64_t dmaErrors = 0;                // transfers outside the windows or refused by the bus
  uint64_t dmaWritesAfterRemoval = 0;
  uint64_t undecodedAccesses = 0;        // register accesses at offsets the board does not decode
};

}  // namespace sim
