// A family-2 board in the emulated machine with family 2's device side bound through a test driver whose Add gives
// the device an embedded-audio filter factory (or none), and a stand-in for a capture client that owns a slot.
#pragma once

#include "driver/families/f2/device/device.h"
#include "sim/family2/board2.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"

namespace family2_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family2::Device>;

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kEmbeddedAudio };

// The driver entry of a driver that binds every board to family 2 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family2Board
    : public second_generation_testing::BoardMachine<family2::Device, sim::family2::Board2, family2::DeviceOf> {
 public:
  explicit Family2Board(const sim::family2::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family2_testing
