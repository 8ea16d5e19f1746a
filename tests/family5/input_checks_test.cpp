// Family 5's input checks on a board: the detected input format every check publishes, idle channels included; the
// step of a board without extended status; and an input whose frame does not fit the channel's block, refused
// before its split is programmed, with nothing written past the block or into the channel's audio area.
#include <gtest/gtest.h>

#include <string>

#include "driver/forms/device/frame_split.h"
#include "platform/kernel/dma_memory.h"
#include "sim/family5/registers.h"
#include "tests/family5/family5_fixture.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Family5Board;
using family5_testing::Input;
using family5_testing::kInputRate;
using family5_testing::SlotClient;
using test_support::WaitUntil;
namespace simreg = sim::family5::reg;

constexpr ULONG kFullHd = 1080u << 16 | 1920;

sim::InputState NoSignal() {
  sim::InputState input = Input(1920, 1080);
  input.signalPresent = false;
  return input;
}

// No channel runs: each publishes its input once the polling thread checked it. Every channel first shows 1920 x 1080,
// then the inputs change one after the other, so a pass may see only some of them: each channel's word is awaited.
TEST(DetectedFormat, EveryChannelPublishesItsInputWhetherItRunsOrNot) {
  const struct {
    uint8_t transport;
    sim::InputState inputs[4];
    ULONG expected[4];
  } cases[] = {
      {0,
       {Input(4096, 2561), Input(3840, 2160), Input(1920, 540, true), Input(720, 288, true)},
       {0, 0, 0x04380780, 0x024002D0}},
      {1,
       {Input(3840, 2160), NoSignal(), Input(1280, 360, true), Input(4096, 2212)},
       {0x08700F00, 0, 0, 0x08A41000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("transport " + std::to_string(c.transport));
    Family5Board machine(ConfigWith(Input(1920, 1080), c.transport));
    family5::Device* device = nullptr;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    device = machine.Device();
    ASSERT_TRUE(WaitUntil([&] {
      for (ULONG ch = 0; ch < 4; ++ch)
        if (device->DetectedFormat(ch) != kFullHd) return false;
      return true;
    }));
    for (ULONG ch = 0; ch < 4; ++ch) machine.Board().SetInput(ch, c.inputs[ch]);
    for (ULONG ch = 0; ch < 4; ++ch) {
      EXPECT_TRUE(WaitUntil([&] { return device->DetectedFormat(ch) == c.expected[ch]; }))
          << "channel " << ch << " shows " << std::hex << device->DetectedFormat(ch);
      // A channel that publishes no size shows no picture either, from the end of the same check.
      if (c.expected[ch] == 0) {
        EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[ch]) == 1; })) << "channel " << ch;
      }
    }
  }
}

// While the input changes between the two status reads of each check, the channel publishes 0: the size read in
// between may belong to either input. Once the input holds still the size comes back.
TEST(DetectedFormat, AnInputChangingBetweenTheTwoStatusReadsPublishesZero) {
  constexpr ULONG ch = 1;
  constexpr uint32_t kFlips = 400;  // even: the input ends progressive again
  Family5Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(WaitUntil([&] { return device->DetectedFormat(ch) == kFullHd; }));
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) { knobs.video[ch].changeOnStatusRead = kFlips; });
  ASSERT_TRUE(WaitUntil([&] { return device->DetectedFormat(ch) == 0; }));
  // A word read while flips remain comes from a check whose first read had flips left: its two reads disagree.
  bool flipsLeft = true;
  while (flipsLeft) {
    const ULONG word = device->DetectedFormat(ch);
    flipsLeft = machine.Board().Faults().video[ch].changeOnStatusRead > 0;
    if (flipsLeft) {
      ASSERT_EQ(word, 0u) << "published from reads that disagree";
    }
  }
  EXPECT_TRUE(WaitUntil([&] { return device->DetectedFormat(ch) == kFullHd; }));
}

// A board lost keeps each channel's last word: the checks stop at the failed read, one in flight included.
TEST(DetectedFormat, ABoardLostKeepsTheLastWord) {
  Family5Board machine(ConfigWith(Input(2560, 1440)));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(WaitUntil([&] { return device->DetectedFormat(3) == 0x05A00A00u; }));
  machine.Board().Vanish();
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bDeviceLost) != 0; }));
  for (ULONG ch = 0; ch < 4; ++ch) EXPECT_EQ(device->DetectedFormat(ch), 0x05A00A00u) << "channel " << ch;
}

// Without extended status every check still reads the input rate, and a channel that does not run shows no signal:
// its input is taken only when it starts. The detected format is published all the same.
TEST(InputChecks, WithoutExtendedStatusAnIdleChannelShowsNoSignalButItsInputIsKnown) {
  sim::family5::BoardConfig config = ConfigWith(Input(1280, 720));
  config.hwVersion = 122;
  Family5Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(WaitUntil([&] {
    return device->DetectedFormat(0) == (720u << 16 | 1280) &&
           LoadShared(device->m_ChannelFormat[0][0].InputRate) == kInputRate;
  }));
  EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
  {
    SlotClient client(device, 0, 0);
    device->StartVideoChannel(0);
    EXPECT_TRUE(machine.AwaitTaken(0, 1280, 720));
    EXPECT_EQ(LoadShared(device->m_ChannelFormat[0][0].Hdcp), 0u);
    device->StopVideoChannel(0);
  }
  EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 1; }));
}

// A 3840 x 2160 input in YUY2 is larger than what a block holds in front of its audio area: refused before it is
// programmed while a client streams the channel and its audio runs. The channel shows no signal, the board keeps the
// part length of 1920 x 1080, and what the board goes on writing stays inside the block in front of the audio area.
TEST(InputChecks, AFrameLargerThanTheBlockIsRefusedAndNothingIsWrittenPastIt) {
  constexpr ULONG ch = 2;
  Family5Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  const ULONG partLength = machine.Board().PeekRegister(simreg::PartLength(ch));
  EXPECT_EQ(partLength, forms::SplitFrame(0, ch, 1920, 1080).FirstLength / 16);
  const uint64_t strayBefore = platform::StrayDmaCount();

  ASSERT_EQ(device->AllocAudioBuffer(ch, 0), 0);
  device->StartAudioChannel(ch);
  {
    SlotClient client(device, ch, 0);
    device->StartVideoChannel(ch);
    machine.Board().SetInput(ch, Input(3840, 2160));
    ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[ch]) == 1; }));
    // The board streams the refused input for some frames.
    const uint64_t written = machine.Board().Counters().video[ch].partsWritten;
    ASSERT_TRUE(WaitUntil([&] { return machine.Board().Counters().video[ch].partsWritten >= written + 6; }));
    EXPECT_EQ(LoadShared(device->m_bNoSignal[ch]), 1);
    EXPECT_EQ(device->DetectedFormat(ch), 0u);
    EXPECT_EQ(LoadShared(device->m_ChannelFormat[ch][0].InputWidth), 1920u);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(ch)), partLength);
    device->StopVideoChannel(ch);
  }
  device->StopAudioChannel(ch);
  device->ReleaseAudioBuffer(ch, 0);
  EXPECT_EQ(machine.Board().Counters().video[ch].partsIntoAudioAreas, 0u);
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
  EXPECT_EQ(platform::StrayDmaCount(), strayBefore);
}

}  // namespace
