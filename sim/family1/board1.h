// The simulated family-1 capture board in a PCI slot: the shared register board with family 1's channels and
// register file.
#pragma once

#include <cstdint>

#include "sim/family1/board_config.h"
#include "sim/register_board.h"

namespace sim::family1 {

// The shell's types under the names family 1's tests and tools know them by.
using sim::BoardCounters;
using sim::RegisterAccess;

class Board1 : public RegisterBoard {
 public:
  explicit Board1(const BoardConfig& config = {});

  ChannelCounts Channels() const { return counts_; }

  // Latches a landed part's status (REG_VIDEO_PART_STATUS) as the engine does, for tests that write parts themselves.
  void LatchPartStatus(unsigned channel, bool firstPart, uint32_t sequence);

 private:
  const ChannelCounts counts_;
};

}  // namespace sim::family1
