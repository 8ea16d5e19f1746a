// The four part lengths a started family-2 board is programmed with as its input changes: the lengths of each
// geometry the segments carry, and the lengths of the geometry before for every input the channel refuses.
#include <gtest/gtest.h>

#include <string>

#include "sim/family2/registers.h"
#include "tests/family2/family2_fixture.h"

namespace {

using family2_testing::Family2Board;
using test_support::WaitUntil;
namespace simreg = sim::family2::reg;

struct LengthCase {
  uint32_t width, height;
  bool interlaced;
  bool shown;               // the channel shows the input; otherwise no signal and the lengths stay
  uint32_t first, last;     // REG_PART_LENGTH 0 to 2 and 3, in units of 16 bytes, when shown
};

TEST(PartLengths, EachInputProgramsItsSegmentsAndARefusedOneLeavesTheLastOnes) {
  const LengthCase cases[] = {
      {3840, 2160, false, true, 259200, 259328},
      {4096, 2160, false, true, 276480, 276608},  // the largest listed format
      {2560, 1440, false, true, 115200, 115328},
      {640, 480, false, true, 9600, 9728},
      {1920, 540, true, true, 32384, 32512},
      {720, 240, true, true, 5376, 5504},
      {4096, 2540, false, true, 325120, 325248},  // the largest the segments carry
      {4096, 2541, false, false, 0, 0},           // the first they do not
      {4096, 2560, false, false, 0, 0},
      {4096, 4, false, false, 0, 0},  // segments shorter than a line and the sentinel
      {640, 6, false, false, 0, 0},
      {0, 480, false, false, 0, 0},
      {640, 7, false, true, 128, 256},  // the smallest 640-wide input with room for the sentinel
  };
  sim::family2::BoardConfig config;
  config.input = family2_testing::Input(1920, 1080);
  Family2Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family2::Device* device = machine.Device();
  auto lengths = [&] {
    std::vector<uint32_t> units;
    for (unsigned k = 0; k < 4; ++k) units.push_back(machine.Board().PeekRegister(simreg::PartLength(k)));
    return units;
  };
  // At every start: 1920 x 1080.
  EXPECT_EQ(lengths(), (std::vector<uint32_t>{64768, 64768, 64768, 65024}));

  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "i" : ""));
    if (c.shown) {
      ASSERT_TRUE(machine.SettleInput(0, c.width, c.height, c.interlaced));
      EXPECT_EQ(lengths(), (std::vector<uint32_t>{c.first, c.first, c.first, c.last}));
      EXPECT_EQ(device->m_ChannelFormat[0][0].Interlaced, c.interlaced ? 1u : 0u);
      continue;
    }
    // A refused input: the channel shows no signal for as long as it stays, through many polls, and nothing of it
    // reaches the segments or the stored geometry.
    const std::vector<uint32_t> before = lengths();
    const ULONG widthBefore = device->m_ChannelFormat[0][0].InputWidth;
    machine.Board().TraceRegisters(true);
    machine.Board().TakeTrace();
    sim::InputState input = machine.Board().Input(0);
    input.width = c.width;
    input.height = c.height;
    input.interlaced = c.interlaced;
    machine.Board().SetInput(0, input);
    int sizeReads = 0;
    ASSERT_TRUE(WaitUntil([&] {
      for (const sim::RegisterAccess& access : machine.Board().TakeTrace())
        if (!access.write && access.offset == simreg::InputSize(0)) ++sizeReads;
      return sizeReads >= 5;
    }));
    machine.Board().TraceRegisters(false);
    EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
    EXPECT_EQ(lengths(), before);
    EXPECT_EQ(device->m_ChannelFormat[0][0].InputWidth, widthBefore);
  }
}

}  // namespace
