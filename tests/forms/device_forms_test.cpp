// The device-side forms over a test family with eight channels, three slots of two capture buffers, four audio
// buffers a slot, 8-bit frame numbers and an input rule of its own: every size, range and accepted input comes from
// the family, none from family 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "driver/forms/device/audio_half_delivery.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/input_monitor.h"
#include "driver/forms/device/two_part_delivery.h"
#include "platform/kernel/debug_log.h"

namespace {

struct TestFamily {
  static constexpr ULONG kMaxVideoChannels = 8;
  static constexpr ULONG kAudioChannels = 8;
  static constexpr ULONG kSlotsPerChannel = 3;
  static constexpr ULONG kCaptureBuffersPerSlot = 2;
  static constexpr ULONG kAudioBuffersPerSlot = 4;
  static constexpr ULONG kCaptureBufferSize = 64 * 1024;
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr ULONG kPartSequenceMask = 0xFF;
};

constexpr ULONG kWidth = 128;
constexpr ULONG kHeight = 64;
constexpr ULONG kChunk = 256;

// The test family's input rule, unlike family 1's: progressive only, sides in whole 16-pixel steps, up to 4096 x 2160.
bool TestFamilyAccepts(ULONG width, ULONG height, ULONG interlaced) {
  return interlaced == 0 && width % 16 == 0 && height % 16 == 0 && width <= 4096 && height <= 2160;
}

// A device of the test family whose board is a DMA block per channel, a register file and a few answers the test
// sets.
struct TestDevice : forms::ClientSlots<TestFamily>,
                    forms::TwoPartDelivery<TestFamily, TestDevice>,
                    forms::AudioHalfDelivery<TestFamily, TestDevice>,
                    forms::InputMonitor<TestFamily, TestDevice> {
  ULONG m_nTransport;
  ULONG m_nVideoChannels;
  volatile LONG m_bHardwareInitialized;
  volatile LONG m_bVideoRunning[TestFamily::kMaxVideoChannels];
  volatile LONG m_bAudioArmed[TestFamily::kAudioChannels];
  PUCHAR m_pbyAudioBuffer[TestFamily::kAudioChannels];
  ULONG m_bExtendedStatus;
  ULONG m_bHwProcAmp;
  volatile LONG m_nBrightness[TestFamily::kMaxVideoChannels];
  volatile LONG m_nContrast[TestFamily::kMaxVideoChannels];
  volatile LONG m_nHue[TestFamily::kMaxVideoChannels];
  volatile LONG m_nSaturation[TestFamily::kMaxVideoChannels];

  std::vector<UCHAR> blocks[TestFamily::kMaxVideoChannels];
  ULONG latestSequence;  // the last part the board reports: the second part of this frame
  ULONG programmedLength[TestFamily::kMaxVideoChannels];
  std::map<ULONG, ULONG> registers;
  struct Geometry {
    ULONG width, height, interlaced;
  } asked{};  // what the input rule was last asked

  PUCHAR FrameBlock(ULONG ch) { return blocks[ch].data(); }
  bool BoardReportsGeometry(ULONG, ULONG, ULONG, ULONG) { return true; }
  bool LatestPartIsSecondOf(ULONG, ULONG seq) { return latestSequence == seq; }
  ULONG LatestPartSequence(ULONG) { return latestSequence; }
  void ProgramPartLength(ULONG ch, ULONG firstLength) { programmedLength[ch] = firstLength; }
  bool IsLost() const { return false; }
  ULONG ReadRegister(ULONG offset) { return registers[offset]; }
  void WriteRegister(ULONG offset, ULONG value) { registers[offset] = value; }
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
    asked = {width, height, interlaced};
    return TestFamilyAccepts(width, height, interlaced);
  }

  // The board reports a signal of this geometry on channel ch.
  void SetInput(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    ULONG& status = registers[forms::reg::kInputStatus];
    status |= forms::reg::InputPresentBit(ch);
    status = interlaced ? status | forms::reg::InputInterlacedBit(ch) : status & ~forms::reg::InputInterlacedBit(ch);
    registers[forms::reg::InputSize(ch)] = width | height << 16;
  }
  void RemoveInput(ULONG ch) { registers[forms::reg::kInputStatus] &= ~forms::reg::InputPresentBit(ch); }
};

class DeviceForms : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<TestDevice>();
    device_->m_nVideoChannels = TestFamily::kMaxVideoChannels;
    device_->m_nAudioChunkSize = kChunk;
    device_->InitializeSlotEvents();
    for (ULONG ch = 0; ch < TestFamily::kMaxVideoChannels; ++ch) {
      device_->blocks[ch].assign(2 * kWidth * kHeight, 0);
      forms::ChannelFormat& format = device_->m_ChannelFormat[ch][0];
      format.InputWidth = kWidth;
      format.InputHeight = kHeight;
      device_->SetFrameSplit(ch, kWidth, kHeight);
      device_->SetInput(ch, kWidth, kHeight, 0);
    }
  }
  void TearDown() override {
    for (ULONG ch = 0; ch < TestFamily::kMaxVideoChannels; ++ch) {
      for (ULONG s = 0; s < TestFamily::kSlotsPerChannel; ++s) {
        if (device_->m_VideoSlots[ch].Allocated[s]) device_->RleaseVideoBuffer(ch, s);
        if (device_->m_AudioSlots[ch].Allocated[s]) device_->ReleaseAudioBuffer(ch, s);
      }
    }
  }

  // The board writes one part of frame `seq` on channel `ch`, filled with `fill`, and the part is delivered.
  LONG DeliverPart(ULONG ch, bool first, ULONG seq, UCHAR fill) {
    const forms::FrameSplit& split = device_->m_FrameSplit[ch];
    auto begin = device_->blocks[ch].begin() + (first ? 0 : split.FirstLength);
    std::fill(begin, begin + (first ? split.FirstLength : split.SecondLength), fill);
    device_->latestSequence = seq;
    device_->m_nLatchedPart[ch] = first ? 1 : 0;
    device_->m_nLatchedSequence[ch] = static_cast<LONG>(seq);
    return device_->DeliverVideoFrame(ch);
  }
  bool EventSet(KEVENT& event) {
    LARGE_INTEGER now{};
    return KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &now) == STATUS_SUCCESS;
  }

  std::unique_ptr<TestDevice> device_;
};

// Channel 7 exists only in the test family; each slot's ring turns after two buffers, and a third frame finds the
// client behind: the channel resynchronises and the client is woken.
TEST_F(DeviceForms, FramesFillEverySlotOfALateChannelAndTheRingTurnsAtTheFamilysBufferCount) {
  constexpr ULONG ch = 7;
  for (ULONG s = 0; s < TestFamily::kSlotsPerChannel; ++s) ASSERT_EQ(device_->AllocVideoBuffer(ch, s), 0);
  for (ULONG seq = 1; seq <= 2; ++seq) {
    ASSERT_EQ(DeliverPart(ch, true, seq, static_cast<UCHAR>(0x10 * seq)), 0);
    ASSERT_EQ(DeliverPart(ch, false, seq, static_cast<UCHAR>(0x10 * seq + 1)), 0);
  }
  const forms::VideoSlots<TestFamily>& slots = device_->m_VideoSlots[ch];
  const ULONG first = device_->m_FrameSplit[ch].FirstLength;
  for (ULONG s = 0; s < TestFamily::kSlotsPerChannel; ++s) {
    EXPECT_EQ(slots.WriteIndex[s], 0) << "slot " << s;
    for (ULONG b = 0; b < TestFamily::kCaptureBuffersPerSlot; ++b) {
      ASSERT_EQ(slots.States[s][b].Full, 1u) << "slot " << s << " buffer " << b;
      EXPECT_EQ(slots.States[s][b].InputWidth, kWidth);
      EXPECT_EQ(slots.Buffers[s][b][0], 0x10 * (b + 1));
      EXPECT_EQ(slots.Buffers[s][b][first], 0x10 * (b + 1) + 1);
    }
    EXPECT_TRUE(EventSet(device_->m_VideoSlots[ch].Events[s]));
  }

  EXPECT_EQ(DeliverPart(ch, true, 3, 0x30), 0);
  EXPECT_EQ(device_->m_bResync[ch], 1);
  for (ULONG s = 0; s < TestFamily::kSlotsPerChannel; ++s) EXPECT_TRUE(EventSet(device_->m_VideoSlots[ch].Events[s]));

  platform::ClearDebugLog();
  device_->RleaseVideoBuffer(ch, 0);
  EXPECT_TRUE(platform::DebugLogLinesWith("RleaseVideoBuffer").empty()) << "the test family logs no release";
}

// A new split waits for the frame two after the last one landed, counted modulo the family's 256 frame numbers.
TEST_F(DeviceForms, NewSplitWaitCountsFrameNumbersInTheFamilysRange) {
  constexpr ULONG ch = 5;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  device_->latestSequence = 0xFF;
  device_->SetInputFormat(ch, 2 * kWidth, kHeight / 2, 0);
  EXPECT_EQ(device_->programmedLength[ch], device_->m_FrameSplit[ch].FirstLength);
  EXPECT_EQ(device_->m_ChannelFormat[ch][2].InputWidth, 2 * kWidth);
  EXPECT_EQ(device_->m_nNewSplitSequence[ch], 1);

  EXPECT_EQ(DeliverPart(ch, true, 0, 0x11), -1) << "frame 0 may have begun at the old split";
  EXPECT_EQ(device_->m_bAwaitNewSplit[ch], 1);
  EXPECT_EQ(DeliverPart(ch, true, 1, 0x22), 0);
  EXPECT_EQ(device_->m_bAwaitNewSplit[ch], 0);
  EXPECT_EQ(DeliverPart(ch, false, 1, 0x23), 0);
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 1u);
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].InputWidth, 2 * kWidth);
}

// Only the clients of a running channel without input are woken, on every 11th poll.
TEST_F(DeviceForms, PollingWakesTheClientsOfARunningChannelWithoutInput) {
  constexpr ULONG ch = 6;
  device_->RemoveInput(ch);
  device_->RemoveInput(2);  // not running: its clients are not woken
  device_->m_bVideoRunning[ch] = 1;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 1), 0);
  ASSERT_EQ(device_->AllocVideoBuffer(2, 1), 0);
  for (int poll = 0; poll < 10; ++poll) device_->PollInputSignals();
  EXPECT_EQ(device_->m_bNoSignal[ch], 1);
  EXPECT_EQ(device_->m_bNoSignal[3], 0);
  EXPECT_FALSE(EventSet(device_->m_VideoSlots[ch].Events[1]));
  device_->PollInputSignals();
  EXPECT_TRUE(EventSet(device_->m_VideoSlots[ch].Events[1]));
  EXPECT_FALSE(EventSet(device_->m_VideoSlots[ch].Events[0])) << "a slot without buffers has no client";
  EXPECT_FALSE(EventSet(device_->m_VideoSlots[2].Events[1]));
}

// The family's own rule decides which inputs count. On channel 7 (status bits 7 and 15), inputs family 1 would take
// are refused and leave the stored geometry alone; a 4K input family 1 refuses is taken after the settling poll.
TEST_F(DeviceForms, InputChecksTakeWhatTheFamilysRuleAcceptsAndNothingElse) {
  constexpr ULONG ch = 7;
  struct Case {
    ULONG width, height, interlaced;
    bool accepted;
  } const cases[] = {{1920, 540, 1, false}, {1000, 1000, 0, false}, {3840, 2160, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.interlaced ? "i" : "p"));
    device_->SetInput(ch, c.width, c.height, c.interlaced);
    device_->m_bNoSignal[ch] = 0;
    EXPECT_EQ(device_->CheckInputSignal(ch), 1);
    EXPECT_EQ(device_->asked.width, c.width);
    EXPECT_EQ(device_->asked.height, c.height);
    EXPECT_EQ(device_->asked.interlaced, c.interlaced);
    const forms::ChannelFormat& stored = device_->m_ChannelFormat[ch][0];
    EXPECT_EQ(stored.InputWidth, c.accepted ? c.width : kWidth);
    EXPECT_EQ(stored.InputHeight, c.accepted ? c.height : kHeight);
    if (c.accepted) {
      EXPECT_EQ(device_->m_ChannelFormat[ch][2].InputWidth, c.width);
    }
    EXPECT_EQ(device_->m_bNoSignal[ch], c.accepted ? 1 : 0) << "the settling poll shows no signal";
    EXPECT_EQ(device_->CheckInputSignal(ch), c.accepted ? 0 : 1) << "the next poll";
  }
  EXPECT_EQ(device_->programmedLength[ch], device_->m_FrameSplit[ch].FirstLength);
}

// At channel start an input the family's rule accepts is taken at once, whatever the presence bit says; one it
// refuses is not.
TEST_F(DeviceForms, ChannelStartTakesAnInputTheFamilysRuleAcceptsWithoutSettling) {
  constexpr ULONG ch = 4;
  device_->SetInput(ch, 720, 240, 1);
  device_->RefreshInputFormat(ch);
  EXPECT_EQ(device_->m_ChannelFormat[ch][0].InputWidth, kWidth);
  device_->SetInput(ch, 2560, 1440, 0);
  device_->RemoveInput(ch);
  device_->RefreshInputFormat(ch);
  EXPECT_EQ(device_->m_ChannelFormat[ch][0].InputWidth, 2560u);
  EXPECT_EQ(device_->m_ChannelFormat[ch][1].InputHeight, 1440u);
  EXPECT_EQ(device_->m_bNoSignal[ch], 0) << "the no-signal flag is the polling thread's";
}

// Audio halves fill a slot's four buffers in turn and never overwrite one its client has not read.
TEST_F(DeviceForms, AudioHalvesFillTheFamilysBuffersAndStopWhenAllAreUnread) {
  constexpr ULONG a = 7;
  std::vector<UCHAR> area(2 * kChunk);
  std::fill(area.begin(), area.begin() + kChunk, 0xA1);
  std::fill(area.begin() + kChunk, area.end(), 0xB2);
  device_->m_pbyAudioBuffer[a] = area.data();
  device_->m_bAudioArmed[a] = 1;
  ASSERT_EQ(device_->AllocAudioBuffer(a, 2), 0);
  for (ULONG k = 0; k < TestFamily::kAudioBuffersPerSlot; ++k) {
    device_->m_nLatchedAudioHalf[a] = k % 2 == 0 ? 1 : 0;
    ASSERT_EQ(device_->DeliverAudioChunk(a), 0);
  }
  const forms::AudioSlots<TestFamily>& slots = device_->m_AudioSlots[a];
  EXPECT_EQ(slots.WriteIndex[2], 0);
  for (ULONG k = 0; k < TestFamily::kAudioBuffersPerSlot; ++k) {
    EXPECT_EQ(slots.Valid[2][k], 1u);
    EXPECT_EQ(slots.Lengths[2][k], kChunk);
    EXPECT_EQ(slots.Buffers[2][k][0], k % 2 == 0 ? 0xA1 : 0xB2);
  }
  device_->m_nLatchedAudioHalf[a] = 0;
  ASSERT_EQ(device_->DeliverAudioChunk(a), 0);
  EXPECT_EQ(slots.Buffers[2][0][0], 0xA1) << "an unread buffer is kept";
  device_->m_bAudioArmed[a] = 0;
  EXPECT_EQ(device_->DeliverAudioChunk(a), -1);
}

}  // namespace
