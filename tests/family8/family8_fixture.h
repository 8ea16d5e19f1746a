// A family-8 board in the emulated machine with family 8's device side bound through a test driver whose Add gives
// the device no filter factories or the family's own (over stand-in video filter descriptors, as the video side's are
// not part of these tests), and a stand-in for a capture client that owns a slot of a channel.
#pragma once

#include "driver/families/f8/device/device.h"
#include "driver/lib/ks/descriptor_set.h"
#include "sim/family8/board8.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"
#include "tests/support/stand_in_video_filters.h"

namespace family8_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family8::Device>;

// A board configuration with every input at `input`, in `transport`, with board index `boardIndex`.
inline sim::family8::BoardConfig ConfigWith(const sim::InputState& input = Input(1280, 720), uint8_t transport = 0,
                                            uint8_t boardIndex = 0) {
  sim::family8::BoardConfig config;
  config.transport = transport;
  config.boardIndex = boardIndex;
  config.inputs.fill(input);
  return config;
}

// Eight pinless video filters, filter ch naming its input by component Version ch + 1.
inline constexpr auto& StandInVideoFilters = test_support::StandInVideoFilters<8>;

enum class Factories { kNone, kFamily };

// The driver entry of a driver that binds every board to family 8 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family8Board
    : public second_generation_testing::BoardMachine<family8::Device, sim::family8::Board8, family8::DeviceOf> {
 public:
  explicit Family8Board(const sim::family8::BoardConfig& config = ConfigWith(), Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family8_testing
