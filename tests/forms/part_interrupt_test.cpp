// The part-interrupt form over a recording device: which status bits reach which latch for a family's channel
// counts, and that every bit read is handed back for the acknowledge.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "driver/forms/device/part_interrupt.h"

namespace {

// The counts are upper limits for the latches. The five audio channels include the line-in, which
// takes the last index, 4; the number of channels in use comes from the device and the argument at
// run time.
struct InterruptFamily {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;
  static constexpr ULONG kLineInIndex = 4;
};

struct RecordingDevice {
  ULONG m_nVideoChannels = 0;
  ULONG m_nLineIn = 0;
  bool raised = true;
  ULONG status = 0;
  std::vector<ULONG> videoLatched;
  std::vector<std::pair<ULONG, ULONG>> audioLatched;  // channel, half status register
  std::vector<ULONG> acknowledged;

  // An interrupt that was not raised leaves `taken` unwritten, so the form has to go by the return
  // value before it uses the status.
  bool TakeInterruptStatus(ULONG* taken) {
    if (raised) *taken = status;
    return raised;
  }
  void LatchVideoPart(ULONG ch) { videoLatched.push_back(ch); }
  void LatchAudioHalf(ULONG a, ULONG halfStatusRegister) { audioLatched.emplace_back(a, halfStatusRegister); }
  void AcknowledgeInterrupt(ULONG bits) { acknowledged.push_back(bits); }
};

// As the cases show, video channel n answers to status bit n and audio channel a to bit 8 + a,
// with its half status register at 0x40A0 + 4 * a. So 0x0F0A with four inputs and no audio latches
// video 1 and 3, and the line-in, index 4, takes bit 12 and register 0x40B0, but only when
// `m_nLineIn` is set.
TEST(PartInterrupt, TakesTheBitsOfTheChannelsTheFamilyHasAndAcknowledgesEveryBitRead) {
  struct Case {
    const char* name;
    ULONG videoChannels, audioChannels, lineIn, status;
    std::vector<ULONG> video;
    std::vector<std::pair<ULONG, ULONG>> audio;
  } const cases[] = {
      {"before identification: channel 0 only", 0, 0, 0, 0x0303, {0}, {}},
      {"one input with its audio", 1, 1, 0, 0x1F0F, {0}, {{0, 0x40A0}}},
      {"two inputs, two audio channels", 2, 2, 0, 0xFFFFFFFF, {0, 1}, {{0, 0x40A0}, {1, 0x40A4}}},
      {"four inputs without audio", 4, 0, 0, 0x0F0A, {1, 3}, {}},
      {"four inputs, four audio channels and the line-in", 4, 4, 1, 0x1F0F, {0, 1, 2, 3},
       {{0, 0x40A0}, {1, 0x40A4}, {2, 0x40A8}, {3, 0x40AC}, {4, 0x40B0}}},
      {"audio bits above the family's count", 4, 2, 0, 0x0C00, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device;
    device.m_nVideoChannels = c.videoChannels;
    device.m_nLineIn = c.lineIn;
    device.status = c.status;
    EXPECT_EQ(forms::TakePartInterrupt<InterruptFamily>(device, c.audioChannels), TRUE);
    EXPECT_EQ(device.videoLatched, c.video);
    EXPECT_EQ(device.audioLatched, c.audio);
    // Exactly one acknowledge is expected, carrying the unmasked status: 0x0C00 with two audio
    // channels latches nothing, yet both bits go back.
    EXPECT_EQ(device.acknowledged, std::vector<ULONG>{c.status});
  }
}

TEST(PartInterrupt, AnInterruptTheBoardDidNotRaiseIsNotClaimed) {
  RecordingDevice device;
  // With four channels in use, the empty latch list cannot come from a missing channel count.
  device.m_nVideoChannels = 4;
  device.raised = false;
  EXPECT_EQ(forms::TakePartInterrupt<InterruptFamily>(device, 4), FALSE);
  EXPECT_TRUE(device.videoLatched.empty());
  EXPECT_TRUE(device.acknowledged.empty());
}

}  // namespace
