// A family-9 board (four-input or two-input model) in the emulated machine with family 9's device side bound through
// a test driver whose Add gives the device no filter factories or the family's own (over stand-in video filter
// descriptors, as the video side's are not part of these tests), and a stand-in for a capture client that owns a slot
// of a channel.
#pragma once

#include "driver/families/f9/device/device.h"
#include "driver/lib/ks/descriptor_set.h"
#include "sim/family9/board9.h"
#include "tests/support/second_generation_rig.h"
#include "tests/support/slot_client.h"
#include "tests/support/stand_in_video_filters.h"

namespace family9_testing {

using second_generation_testing::Input;
using second_generation_testing::kInputRate;
using SlotClient = test_support::SlotClient<family9::Device>;

constexpr uint16_t kQuad = sim::family9::kQuad;
constexpr uint16_t kDual = sim::family9::kDual;

// A board configuration of model `deviceId` with every input at `input`, in `transport`, with board index
// `boardIndex`.
inline sim::family9::BoardConfig ConfigWith(const sim::InputState& input = Input(1280, 720), uint8_t transport = 0,
                                            uint16_t deviceId = kQuad, uint8_t boardIndex = 0) {
  sim::family9::BoardConfig config;
  config.deviceId = deviceId;
  config.transport = transport;
  config.boardIndex = boardIndex;
  config.inputs.fill(input);
  return config;
}

// Four pinless video filters, filter ch naming its input by component Version ch + 1.
inline constexpr auto& StandInVideoFilters = test_support::StandInVideoFilters<4>;

enum class Factories { kNone, kFamily };

// The driver entry of a driver that binds every board to family 9 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family9Board
    : public second_generation_testing::BoardMachine<family9::Device, sim::family9::Board9, family9::DeviceOf> {
 public:
  explicit Family9Board(const sim::family9::BoardConfig& config = ConfigWith(), Factories factories = Factories::kNone)
      : BoardMachine(config, DriverEntryWith(factories)) {}
};

}  // namespace family9_testing
