// Named faults a simulated board can inject, with one switch that turns them all off.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/input_state.h"

namespace sim {

// Faults of one video channel's frame parts. The counts apply to the next parts the channel produces and run down.
// They count by unit: the parts of a frame up to and including a part the board reports. "First parts" are a frame's
// first unit, "second parts" the units after it (a two-part frame reporting both parts has one part in each; a
// four-segment frame reporting after segments 1 and 3 has segments 0-1 and 2-3).
struct VideoFaults {
  uint32_t staleFirstParts = 0;    // first parts signalled (status latched, interrupt raised) but not written
  uint32_t staleSecondParts = 0;   // second parts signalled but not written
  uint32_t missingFirstParts = 0;  // first parts neither written nor signalled: the second part comes alone
  uint32_t missingSecondParts = 0;
  // Frames whose last part latches the next frame's sequence number (nothing on a board that latches none).
  uint32_t mismatchedSequences = 0;
  // The input changes to this right after the next first unit: that frame's later parts already have the new
  // geometry (a frame torn by a mid-frame change); the split stays the one the frame began with.
  std::optional<InputState> changeAfterFirstPart;
  // The next this many reads of REG_INPUT_STATUS (any channel's) are each followed by the input's interlacing
  // flipping, so that two reads in a row disagree in its interlaced bit: an input that changes between the two reads
  // of one check. Nothing else of the board follows the interlacing.
  uint32_t changeOnStatusRead = 0;
};

struct FaultKnobs {
  // The one switch: false turns every knob below off at once (their settings are kept for when it is turned on).
  bool active = true;

  std::vector<VideoFaults> video;  // one per video input: the board sizes it
  // A channel without signal raises no interrupts. Off, its enable bit keeps the status bit coming at the frame rate
  // (no data written), so a driver waiting for the channel's next interrupt always gets one.
  bool silentWithoutSignal = false;
  // After Vanish() the engine keeps writing frames and audio into the addresses it was last given (no interrupts).
  bool dmaAfterRemoval = false;
  // An idle request leaves the DMA-busy bit set until the next reset or run (the engine never drains).
  bool idleNeverCompletes = false;
  // On the way back to D0 the board has lost its run and enable bits and its status ... (from D1 and D2 as well: the
  // board keeps no more in them than in D3)
  bool forgetsEngineStateInD3 = false;
  // ... and its address windows, DMA addresses and part lengths.
  bool forgetsAddressesInD3 = false;
};

}  // namespace sim
