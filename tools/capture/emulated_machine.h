// The emulated Windows machine a capture runs on: the ostrel driver loaded and one simulated board plugged and
// started, its inputs changeable while it streams. Plain types only: the application side (native wchar_t) includes
// it and never sees the machine's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/capture/video_input.h"

namespace capture_tool {

struct BoardRequest {
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  uint8_t transport = 0;           // 0 YUY2, 1 12-bit packed, 2 10-bit packed (simulated boards)
  std::vector<VideoInput> inputs;  // from input 1 (simulated boards)
};

// What became of the board.
struct BoardOutcome {
  std::string hardwareId;  // the most specific hardware ID the bus reported
  unsigned family = 0;     // from the driver's hardware-ID table; 0 when no row names the board
  bool running = false;    // the driver bound and started it
  std::string problem;     // otherwise why not, with the status
};

class EmulatedMachine {
 public:
  // Loads the driver, then plugs and starts the board. Boards the simulated-board registry makes are simulated down
  // to their registers; the others only answer on the bus.
  explicit EmulatedMachine(const BoardRequest& request);
  // Removes the board and unloads the driver; the machine stops the run if the driver left anything behind, so every
  // handle the application opened must be closed first.
  ~EmulatedMachine();
  EmulatedMachine(const EmulatedMachine&) = delete;
  EmulatedMachine& operator=(const EmulatedMachine&) = delete;

  const BoardOutcome& Outcome() const;
  // Changes a simulated board's input (`channel` from 0) from its next frame on.
  void SetInput(unsigned channel, const VideoInput& input);
  // The driver's debug output since the machine was made.
  std::vector<std::string> DriverLog() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace capture_tool
