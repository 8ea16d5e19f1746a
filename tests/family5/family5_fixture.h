// A family-5 board in the emulated machine with family 5's device side bound through a test driver whose Add gives
// the device no filter factories or the family's own, and a stand-in for a capture client that owns a slot of a
// channel.
#pragma once

#include "driver/families/f5/device/device.h"
#include "sim/family5/board5.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"

namespace family5_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family5::Device>;

// A board configuration with every input at `input`, in `transport`.
inline sim::family5::BoardConfig ConfigWith(const sim::InputState& input = Input(1920, 1080), uint8_t transport = 0) {
  sim::family5::BoardConfig config;
  config.transport = transport;
  config.inputs.fill(input);
  return config;
}

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kFamily };

// The driver entry of a driver that binds every board to family 5 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family5Board
    : public second_generation_testing::BoardMachine<family5::Device, sim::family5::Board5, family5::DeviceOf> {
 public:
  explicit Family5Board(const sim::family5::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family5_testing
