// What a simulated family-1 board has done so far, for tests to check against what the driver saw.
#pragma once

#include <array>
#include <cstdint>

namespace sim::family1 {

struct VideoCounters {
  uint64_t partsWritten = 0;       // parts whose data landed
  uint64_t partsSignalled = 0;     // parts latched and raised in the status register (with or without data)
  uint64_t framesWritten = 0;      // frames whose two parts both landed
  uint64_t framesSkippedLate = 0;  // frames skipped after the clock's thread fell far behind (kLongestLag)
};

struct AudioCounters {
  uint64_t halvesWritten = 0;
  uint64_t halvesSignalled = 0;
  uint64_t halvesSkippedLate = 0;
};

struct BoardCounters {
  std::array<VideoCounters, 4> video{};
  std::array<AudioCounters, 5> audio{};  // index 4: the line-in
  uint64_t dmaErrors = 0;                // transfers outside the windows or refused by the bus
  uint64_t dmaWritesAfterRemoval = 0;
  uint64_t undecodedAccesses = 0;        // register accesses at offsets the board does not decode
};

}  // namespace sim::family1
