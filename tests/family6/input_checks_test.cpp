// Family 6's input checks on a board: an idle channel's input is checked in full and taken, so that its presence and
// geometry are known before any client runs it, while the board's output format and HDCP state are kept in step
// only for a running channel; and a changed input counts as valid at the poll that takes it.
#include <gtest/gtest.h>

#include <string>

#include "sim/family6/registers.h"
#include "tests/family6/family6_fixture.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;
using family6_testing::Input;
using family6_testing::kInputRate;
using family6_testing::SlotClient;
using test_support::WaitUntil;
namespace simreg = sim::family6::reg;

TEST(InputChecks, AnIdleChannelShowsItsInputWithoutOutputOrHdcpWork) {
  constexpr ULONG ch = 3;
  for (const uint8_t hw : {121, 122}) {
    SCOPED_TRACE("HW_VER " + std::to_string(hw));
    sim::family6::BoardConfig config = ConfigWith();
    config.hwVersion = hw;
    config.inputs[ch] = Input(1280, 720);
    config.inputs[ch].hdcp = true;
    Family6Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family6::Device* device = machine.Device();
    ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720)) << "an idle channel's input is taken";
    for (ULONG other = 0; other < 8; ++other) {
      if (other == ch) continue;
      EXPECT_TRUE(machine.AwaitTaken(other, 1920, 1080)) << "channel " << other;
    }
    // The check that took each input came after the step that would keep the output format in step.
    const family6::ChannelFormat& format = device->m_ChannelFormat[ch][0];
    if (hw >= 122) {
      EXPECT_EQ(LoadShared(format.InputRate), kInputRate) << "read on every check";
    }
    EXPECT_EQ(LoadShared(format.Hdcp), 0u) << "read only for a running channel";
    for (ULONG other = 0; other < 8; ++other) {
      EXPECT_EQ(machine.Board().Counters().outputSizeWrites[other], 0u) << "channel " << other;
      EXPECT_EQ(machine.Board().Counters().outputRateWrites[other], 0u) << "channel " << other;
    }

    if (hw < 122) continue;
    // Running, the board is given the output the pin published, and the HDCP state is read.
    {
      SlotClient client(device, ch, 0);
      StoreShared(device->m_ChannelFormat[ch][0].OutputWidth, 640);
      StoreShared(device->m_ChannelFormat[ch][0].OutputHeight, 360);
      StoreShared(device->m_ChannelFormat[ch][0].OutputRate, 30);
      device->StartVideoChannel(ch);
      EXPECT_TRUE(WaitUntil([&] {
        return machine.Board().PeekRegister(simreg::OutputSize(ch)) == (360u << 16 | 640) &&
               machine.Board().PeekRegister(simreg::OutputRate(ch)) == 30u && LoadShared(format.Hdcp) == 1u;
      }));
      device->StopVideoChannel(ch);
    }
  }
}

// With the polling thread stopped, one pass of the test's own: the pass that takes a changed input leaves the
// channel with a signal, idle or not.
TEST(InputChecks, AChangedInputIsValidAtThePollThatTakesIt) {
  constexpr ULONG ch = 6;
  Family6Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  device->StopKSThread();
  machine.Board().SetInput(ch, Input(720, 240, true));
  device->PollInputSignals();
  const family6::ChannelFormat& format = device->m_ChannelFormat[ch][0];
  EXPECT_EQ(LoadShared(format.InputWidth), 720u);
  EXPECT_EQ(LoadShared(format.InputHeight), 240u);
  EXPECT_EQ(LoadShared(format.Interlaced), 1u);
  EXPECT_EQ(LoadShared(device->m_bNoSignal[ch]), 0);
}

}  // namespace
