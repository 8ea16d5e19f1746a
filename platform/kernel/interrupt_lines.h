// The machine's interrupt lines: boards drive them, connected interrupt objects listen, tests read the counters.
#pragma once

#include <cstdint>

namespace platform {

// The system vector (the translated resource's Vector, which IoConnectInterrupt takes) of a board's bus line.
constexpr uint32_t SystemVectorOfLine(uint32_t busLine) { return busLine + 0x50; }

// `source` (a device node) drives its output on the line of `vector` high or low. A level-sensitive connection
// calls its service routines while any source holds the line high; a latched one once per rising edge of a source.
// Nothing is delivered, and edges are not remembered, while no interrupt is connected to the vector.
void DriveInterruptLine(uint32_t vector, const void* source, bool asserted);

// Per device node (the pool owner when the interrupt was connected): service routine calls, and the calls that
// returned FALSE while that device's own line was asserted (level) or for an edge it raised (latched).
struct InterruptCounters {
  uint64_t isrCalls = 0;
  uint64_t declinedWhileAsserted = 0;
};
InterruptCounters InterruptCountersOf(const void* owner);
void ResetInterruptCounters(const void* owner);

// An interrupt object still connected on behalf of `owner`, or nullptr.
const void* ConnectedInterruptOf(const void* owner);

}  // namespace platform
