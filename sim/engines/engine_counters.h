// What the capture engine has done per channel, for tests to check against what the driver saw.
#pragma once

#include <cstdint>

namespace sim {

struct VideoCounters {
  uint64_t partsWritten = 0;       // parts whose data landed
  uint64_t partsSignalled = 0;     // parts latched and raised in the status register (with or without data)
  uint64_t framesWritten = 0;      // frames whose parts all landed
  uint64_t framesSkippedLate = 0;  // frames skipped after the clock's thread fell far behind (kLongestLag)
  // Parts whose data, when due, was to land over the area of an audio channel that was running: a board whose
  // frames outgrow the video part of its blocks. Compared on the bus, through the windows the part was taken with.
  uint64_t partsIntoAudioAreas = 0;
};

struct AudioCounters {
  uint64_t halvesWritten = 0;
  uint64_t halvesSignalled = 0;
  uint64_t halvesSkippedLate = 0;
};

}  // namespace sim
