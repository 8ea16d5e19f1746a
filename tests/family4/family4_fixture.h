// A family-4 board in the emulated machine with family 4's device side bound through a test driver whose Add gives
// the device no filter factories, an embedded-audio one alone, or the family's own; a stand-in for a capture client that owns a slot of
// a channel and takes its frames part by part.
#pragma once

#include <vector>

#include "driver/families/f4/device/device.h"
#include "sim/family4/board4.h"
#include "tests/support/second_generation_rig.h"

namespace family4_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;

// A board configuration with both inputs at `input`.
inline sim::family4::BoardConfig ConfigWith(const sim::InputState& input = Input(1920, 1080)) {
  sim::family4::BoardConfig config;
  config.inputs.fill(input);
  return config;
}

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kEmbeddedAudio, kFamily };

// The driver entry of a driver that binds every board to family 4 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family4Board
    : public second_generation_testing::BoardMachine<family4::Device, sim::family4::Board4, family4::DeviceOf> {
 public:
  explicit Family4Board(const sim::family4::BoardConfig& config = ConfigWith(),
                        Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

// A full ring entry as a client finds it: the bytes of its two parts, as long as each part's recorded length, and
// the geometry it was captured at.
struct TakenFrame {
  std::vector<UCHAR> first;
  std::vector<UCHAR> second;
  family4::FrameBufferState state{};
};

// A capture client of channel ch: owns slot `slot` from construction to destruction, as a video pin does from
// ACQUIRE to STOP, and consumes full entries in the order they were filled.
class PartClient {
 public:
  PartClient(family4::Device* device, ULONG ch, ULONG slot);
  ~PartClient();
  PartClient(const PartClient&) = delete;
  PartClient& operator=(const PartClient&) = delete;

  // The next full entry, cleared for the board again; false when none is full now.
  bool TakeFrame(TakenFrame& frame);

 private:
  family4::Device* device_;
  ULONG channel_;
  ULONG slot_;
  ULONG readIndex_ = 0;
};

}  // namespace family4_testing
