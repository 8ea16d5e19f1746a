// A family-7 board in the emulated machine with family 7's device side bound through a test driver whose Add gives
// the device no filter factories or the family's own (over stand-in video filter descriptors, as the video side's are
// not part of these tests), and a stand-in for a capture client that owns a slot of a channel.
#pragma once

#include "driver/families/f7/device/device.h"
#include "driver/lib/ks/descriptor_set.h"
#include "sim/family7/board7.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"
#include "tests/support/stand_in_video_filters.h"

namespace family7_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family7::Device>;

// A board configuration with every input at `input`, in `transport`.
inline sim::family7::BoardConfig ConfigWith(const sim::InputState& input = Input(1280, 720), uint8_t transport = 0) {
  sim::family7::BoardConfig config;
  config.transport = transport;
  config.inputs.fill(input);
  return config;
}

// Eight pinless video filters, filter ch naming its input by component Version ch + 1.
inline constexpr auto& StandInVideoFilters = test_support::StandInVideoFilters<8>;

enum class Factories { kNone, kFamily };

// The driver entry of a driver that binds every board to family 7 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family7Board
    : public second_generation_testing::BoardMachine<family7::Device, sim::family7::Board7, family7::DeviceOf> {
 public:
  explicit Family7Board(const sim::family7::BoardConfig& config = ConfigWith(), Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family7_testing
