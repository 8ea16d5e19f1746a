// Family 3's input rule as the polling checks apply it on a board: the inputs a channel takes (their geometry stored
// and their frames cut at their own split), the ones it shows as no signal with the stored geometry kept, and the
// 1920 x 540 field that changes nothing and is not shown as no signal; and the split after a stop and start with the
// input unchanged.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/pci_ids.h"
#include "driver/forms/device/frame_split.h"
#include "sim/family3/registers.h"
#include "tests/family3/family3_fixture.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Family3Board;
using family3_testing::Input;
using test_support::WaitUntil;
namespace simreg = sim::family3::reg;

enum class Outcome { kTaken, kNoSignal, kKept };

struct StoredGeometry {
  ULONG width, height, interlaced;
};

StoredGeometry StoredOf(family3::Device* device, ULONG ch) {
  const family3::ChannelFormat& format = device->m_ChannelFormat[ch][0];
  return {LoadShared(format.InputWidth), LoadShared(format.InputHeight), LoadShared(format.Interlaced)};
}

// Each case starts from a channel that took an input of the same scan as the new one (720 x 480, or 720 x 240
// fields): the board's interlaced bit and its size register change together, but the polling check reads them one
// after the other, and a check between the two reads would judge the old scan at the new size. Then: the geometry
// kept or stored, the no-signal flag, and the first-part length the board is given.
TEST(InputChecks, EachInputIsTakenShownAsNoSignalOrKeptAsTheRuleSays) {
  const struct {
    uint32_t width, height;
    bool interlaced;
    Outcome outcome;
  } cases[] = {
      {1024, 768, false, Outcome::kTaken},   {640, 480, false, Outcome::kTaken},
      {720, 288, true, Outcome::kTaken},     {720, 240, true, Outcome::kTaken},
      {1024, 769, false, Outcome::kNoSignal}, {1025, 768, false, Outcome::kNoSignal},
      {1280, 720, false, Outcome::kNoSignal}, {720, 576, true, Outcome::kNoSignal},
      {1920, 540, true, Outcome::kKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "i" : ""));
    const StoredGeometry from = c.interlaced ? StoredGeometry{720, 240, 1} : StoredGeometry{720, 480, 0};
    Family3Board machine(ConfigWith(pci_ids::family3::kQuad, Input(from.width, from.height, from.interlaced != 0)));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
    ASSERT_TRUE(machine.AwaitTaken(0, from.width, from.height, from.interlaced != 0));
    const ULONG startLength = machine.Board().PeekRegister(simreg::PartLength(0));

    machine.Board().SetInput(0, Input(c.width, c.height, c.interlaced));
    // Channel 1 is checked after channel 0 in every pass: once it has taken a new input, channel 0's new input has
    // been judged too.
    ASSERT_TRUE(machine.SettleInput(1, 640, 480));
    switch (c.outcome) {
      case Outcome::kTaken: {
        ASSERT_TRUE(machine.AwaitTaken(0, c.width, c.height, c.interlaced));
        const forms::FrameSplit split = forms::SplitFrame(0, 0, c.width, c.height);
        EXPECT_EQ(device->m_FrameSplit[0].FirstLength, split.FirstLength);
        EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(0)), split.FirstLength / 16);
        break;
      }
      case Outcome::kNoSignal:
      case Outcome::kKept: {
        EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), c.outcome == Outcome::kNoSignal ? 1 : 0);
        const StoredGeometry stored = StoredOf(device, 0);
        EXPECT_EQ(stored.width, from.width);
        EXPECT_EQ(stored.height, from.height);
        EXPECT_EQ(stored.interlaced, from.interlaced);
        EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(0)), startLength);
        // A channel start takes nothing from such an input either.
        device->StartVideoChannel(0);
        const StoredGeometry afterStart = StoredOf(device, 0);
        EXPECT_EQ(afterStart.width, from.width);
        EXPECT_EQ(afterStart.height, from.height);
        device->StopVideoChannel(0);
        break;
      }
    }
  }
}

// A 720 x 576 input unchanged across a stop and start: the start cuts frames at 720 x 480, and the first poll takes
// the input again, so the board gets 720 x 576's part length back.
TEST(InputChecks, AfterAStopAndStartAnUnchangedInputGetsItsOwnSplitBack) {
  Family3Board machine(ConfigWith(pci_ids::family3::kSingleWithAudio, Input(720, 576)));
  const forms::FrameSplit split = forms::SplitFrame(0, 0, 720, 576);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
    ASSERT_TRUE(machine.AwaitTaken(0, 720, 576));
    EXPECT_TRUE(WaitUntil([&] {
      return machine.Board().PeekRegister(simreg::PartLength(0)) == split.FirstLength / 16 &&
             LoadShared(device->m_FrameSplit[0].FirstLength) == split.FirstLength &&
             LoadShared(device->m_FrameSplit[0].SecondLength) == split.SecondLength;
    })) << "part length " << machine.Board().PeekRegister(simreg::PartLength(0));
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
}

}  // namespace
