// A family-3 board in the emulated machine with family 3's device side bound through a test driver whose Add gives
// the device the family's own filter factories, an embedded-audio factory alone, or none; and a stand-in for a
// capture client that owns a slot of a channel.
#pragma once

#include "driver/families/f3/device/device.h"
#include "sim/family3/board3.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"

namespace family3_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family3::Device>;

// A board configuration with every input at `input`.
inline sim::family3::BoardConfig ConfigWith(uint16_t deviceId, const sim::InputState& input = Input(720, 480)) {
  sim::family3::BoardConfig config;
  config.deviceId = deviceId;
  config.inputs.fill(input);
  return config;
}

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kEmbeddedAudio, kFamily };

// The driver entry of a driver that binds every board to family 3 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family3Board
    : public second_generation_testing::BoardMachine<family3::Device, sim::family3::Board3, family3::DeviceOf> {
 public:
  explicit Family3Board(const sim::family3::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family3_testing
