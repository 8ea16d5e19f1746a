// Family 4's input rule as the polling checks apply it on a board: an input a channel takes has its geometry stored
// and both of the channel's blocks given its parts' lengths; one it refuses, one whose parts would reach into an
// audio area included, shows as no signal with the stored geometry and the blocks' part lengths kept.
#include <gtest/gtest.h>

#include <string>

#include "driver/forms/device/frame_split.h"
#include "sim/family4/registers.h"
#include "tests/family4/family4_fixture.h"

namespace {

using family4_testing::ConfigWith;
using family4_testing::Family4Board;
using family4_testing::Input;
namespace simreg = sim::family4::reg;

// Each case starts from channel 0 showing 1920 x 1080.
TEST(InputChecks, EachInputIsTakenWithItsPartLengthsOrShownAsNoSignalWithTheOldOnesKept) {
  const struct {
    uint32_t width, height;
    bool interlaced;
    bool taken;
  } cases[] = {
      {1920, 540, true, true},   {720, 240, true, true},    {4096, 2299, false, true},
      {4096, 2300, false, false}, {4096, 2304, false, false}, {1280, 720, true, false},
  };
  const forms::FrameSplit start = forms::SplitFrame(0, 0, 1920, 1080);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "i" : ""));
    Family4Board machine;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family4::Device* device = machine.Device();
    ASSERT_TRUE(machine.AwaitTaken(0, 1920, 1080));

    machine.Board().SetInput(0, Input(c.width, c.height, c.interlaced));
    // Channel 1 is checked after channel 0 in every pass: once it has taken a new input, channel 0's new input has
    // been judged too.
    ASSERT_TRUE(machine.SettleInput(1, 1280, 720));
    const forms::FrameSplit expected = c.taken ? forms::SplitFrame(0, 0, c.width, c.height) : start;
    if (c.taken) {
      ASSERT_TRUE(machine.AwaitTaken(0, c.width, c.height, c.interlaced));
    } else {
      EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
      const family4::ChannelFormat& stored = device->m_ChannelFormat[0][0];
      EXPECT_EQ(LoadShared(stored.InputWidth), 1920u);
      EXPECT_EQ(LoadShared(stored.InputHeight), 1080u);
      EXPECT_EQ(LoadShared(stored.Interlaced), 0u);
    }
    EXPECT_EQ(LoadShared(device->m_FrameSplit[0].FirstLength), expected.FirstLength);
    EXPECT_EQ(LoadShared(device->m_FrameSplit[0].SecondLength), expected.SecondLength);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(0)), expected.FirstLength / 16);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(1)), expected.SecondLength / 16);
    // Channel 1's blocks follow its own input only.
    const forms::FrameSplit marker = forms::SplitFrame(0, 1, 1280, 720);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(2)), marker.FirstLength / 16);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(3)), marker.SecondLength / 16);
  }
}

}  // namespace
