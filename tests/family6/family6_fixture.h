// A family-6 board in the emulated machine with family 6's device side bound through a test driver whose Add gives
// the device no filter factories or the family's own (over stand-in video filter descriptors, as the video side's
// are not part of these tests), and a stand-in for a capture client that owns a slot of a channel.
#pragma once

#include "driver/families/f6/device/device.h"
#include "driver/lib/ks/descriptor_set.h"
#include "sim/family6/board6.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"
#include "tests/support/stand_in_video_filters.h"

namespace family6_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family6::Device>;

// A board configuration with every input at `input`, in `transport`.
inline sim::family6::BoardConfig ConfigWith(const sim::InputState& input = Input(1920, 1080), uint8_t transport = 0) {
  sim::family6::BoardConfig config;
  config.transport = transport;
  config.inputs.fill(input);
  return config;
}

// Eight pinless video filters, filter ch naming its input by component Version ch + 1.
inline constexpr auto& StandInVideoFilters = test_support::StandInVideoFilters<8>;

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kFamily };

// The driver entry of a driver that binds every board to family 6 with the given factories; with kFamily through the
// family's own device-callback table.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family6Board
    : public second_generation_testing::BoardMachine<family6::Device, sim::family6::Board6, family6::DeviceOf> {
 public:
  explicit Family6Board(const sim::family6::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family6_testing
