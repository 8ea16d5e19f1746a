// The audio filter's slot and ring on their own: chunks landed by the delivery drain into the ring a tick's worth at
// a time and leave it in whole units padded with silence; slot claims are exclusive; a stop never waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "driver/families/f1/audio/audio_capture.h"
#include "platform/kernel/pool.h"
#include "sim/pattern/audio_tone.h"
#include "tests/audio/tone_follower.h"

namespace {

using family1::AudioCaptureContext;
using family1::Device;

constexpr ULONG kChannel = 1;
constexpr ULONG kHalfFrames = family1::kAudioChunkSize / sim::pattern::kAudioBytesPerFrame;  // 1024

class AudioRing : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<Device>();
    device_->m_nAudioChunkSize = family1::kAudioChunkSize;
    device_->m_nVideoChannels = 4;
    area_.assign(2 * family1::kAudioChunkSize, 0);
    device_->m_pbyAudioBuffer[kChannel] = area_.data();
    device_->m_bAudioArmed[kChannel] = 1;
    for (KEVENT& gate : device_->m_AudioChannelGate) KeInitializeEvent(&gate, SynchronizationEvent, TRUE);  // as Add
    context_ = NewContext();
  }
  void TearDown() override {
    for (AudioCaptureContext* context : contexts_) {
      family1::DetachAudioSlot(context);
      family1::FreeAudioRing(context);
    }
  }

  // A filter context of the channel, as the filter's Create leaves it, without a filter to process.
  AudioCaptureContext* NewContext() {
    storage_.push_back(std::make_unique<AudioCaptureContext>());
    AudioCaptureContext* context = storage_.back().get();
    context->m_pDevice = device_.get();
    context->m_nHardwareChannel = kChannel;
    context->m_nSlot = family1::kNoSlot;
    context->m_nCaptureState = family1::kCaptureNeverStarted;
    KeInitializeSpinLock(&context->m_RingLock);
    contexts_.push_back(context);
    return context;
  }
  void Attach(AudioCaptureContext* context) {
    const ULONG slot = family1::FindFreeAudioSlot(context);
    ASSERT_NE(slot, family1::kNoSlot);
    ASSERT_EQ(family1::AttachAudioSlot(context, slot), 0);
    ASSERT_EQ(family1::AllocAudioRing(context), STATUS_SUCCESS);
  }
  // The board lands the next half (1024 frames of the tone) and the channel's DPC copies it into every slot.
  void LandHalf() {
    const bool first = halves_ % 2 == 0;
    sim::pattern::FillAudio(kChannel, halves_ * kHalfFrames, area_.data() + (first ? 0 : family1::kAudioChunkSize),
                            kHalfFrames);
    device_->m_nLatchedAudioHalf[kChannel] = first ? 1 : 0;
    ASSERT_EQ(device_->DeliverAudioChunk(kChannel), 0);
    ++halves_;
  }
  // Reads a stream buffer of `bytes` and follows what it holds.
  std::vector<UCHAR> Read(ULONG bytes) {
    std::vector<UCHAR> buffer(bytes, 0xEE);
    EXPECT_EQ(family1::ReadAudioRing(context_, buffer.data(), bytes), bytes);
    follower_.Take(buffer.data(), bytes / audio_test::kUnitBytes * audio_test::kUnitBytes);
    return buffer;
  }
  ULONG Fill() const { return context_->m_nFill; }
  ULONG Valid(ULONG buffer) const {
    return device_->m_AudioSlots[kChannel].Valid[static_cast<ULONG>(context_->m_nSlot)][buffer];
  }

  std::unique_ptr<Device> device_;
  std::vector<UCHAR> area_;
  std::vector<std::unique_ptr<AudioCaptureContext>> storage_;
  std::vector<AudioCaptureContext*> contexts_;
  AudioCaptureContext* context_ = nullptr;
  uint64_t halves_ = 0;
  audio_test::ToneFollower follower_{kChannel};
};

TEST_F(AudioRing, AChunkDrainsOverTicksOfAtMostTenMillisecondsAndTheNextOneContinuesInTheSameTick) {
  Attach(context_);
  LandHalf();
  LandHalf();
  EXPECT_EQ(family1::FillAudioRing(context_), 1920u);
  EXPECT_EQ(family1::FillAudioRing(context_), 0u) << "the ring already holds one tick";
  Read(1920);
  EXPECT_EQ(family1::FillAudioRing(context_), 1920u);
  Read(1920);
  EXPECT_EQ(Valid(0), 1u) << "256 bytes of the first chunk are still to come";
  EXPECT_EQ(family1::FillAudioRing(context_), 1920u) << "256 bytes of the first chunk and 1664 of the second";
  EXPECT_EQ(Valid(0), 0u) << "a drained chunk goes back to the delivery";
  EXPECT_EQ(context_->m_nChunkIndex, 1);
  EXPECT_EQ(context_->m_nChunkRemaining, 4096u - 1664u);
  Read(1920);
  EXPECT_EQ(follower_.AudioUnits(), 6u);
  EXPECT_EQ(follower_.WrongUnits(), 0u);
  EXPECT_EQ(follower_.Gaps(), 0u);
  EXPECT_EQ(follower_.NextSample(), 3u * 1920 / 4);
}

struct ReadCase {
  const char* name;
  ULONG inRing;       // bytes of audio in the ring before the read
  ULONG bufferBytes;  // the stream buffer
  ULONG audioBytes;   // of it audio, the rest silence
};

class AudioRingRead : public AudioRing, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(AudioRingRead, TheBufferGetsWholeUnitsOfAudioAndSilenceForTheRest) {
  const ReadCase& c = GetParam();
  ASSERT_EQ(family1::AllocAudioRing(context_), STATUS_SUCCESS);
  // The ring as a run of ticks and reads leaves it: c.inRing bytes of the tone from sample 0.
  sim::pattern::FillAudio(kChannel, 0, context_->m_pRing, c.inRing / 4);
  context_->m_nWriteOffset = c.inRing;
  context_->m_nFill = c.inRing;

  std::vector<UCHAR> buffer = Read(c.bufferBytes);
  for (ULONG i = c.audioBytes; i < c.bufferBytes; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i << " is not silence";
  EXPECT_EQ(follower_.AudioUnits(), c.audioBytes / audio_test::kUnitBytes);
  EXPECT_EQ(follower_.WrongUnits(), 0u);
  EXPECT_EQ(Fill(), c.inRing - c.audioBytes);
  EXPECT_EQ(context_->m_nReadOffset, c.audioBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioRingRead,
                         ::testing::Values(ReadCase{"BufferLargerThanTheRing", 1920, 8192, 1920},
                                           ReadCase{"BufferBetweenOneAndTwoUnits", 1920, 1000, 960},
                                           ReadCase{"LessThanAUnitInTheRing", 900, 1920, 0},
                                           ReadCase{"OneUnitAndSomeInTheRing", 1500, 1920, 960}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(AudioRing, WithoutASlotOrARingNothingMovesAndTheStreamGetsNothing) {
  LandHalf();
  EXPECT_EQ(family1::FillAudioRing(context_), 0u);
  std::vector<UCHAR> buffer(960);
  EXPECT_EQ(family1::ReadAudioRing(context_, buffer.data(), 960), 0u) << "no ring: no bytes used";
  ASSERT_EQ(family1::AllocAudioRing(context_), STATUS_SUCCESS);
  EXPECT_EQ(family1::FillAudioRing(context_), 0u) << "no slot attached";
}

TEST_F(AudioRing, SixteenFiltersOfAChannelEachClaimTheirOwnSlotAndTheSeventeenthNone) {
  std::vector<AudioCaptureContext*> others;
  for (int i = 0; i < 16; ++i) others.push_back(NewContext());
  std::vector<ULONG> claimed(others.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < others.size(); ++i)
    threads.emplace_back([&, i] { claimed[i] = family1::FindFreeAudioSlot(others[i]); });
  for (std::thread& thread : threads) thread.join();
  std::vector<bool> seen(family1::kSlotsPerChannel, false);
  for (ULONG slot : claimed) {
    ASSERT_LT(slot, family1::kSlotsPerChannel);
    EXPECT_FALSE(seen[slot]) << "slot " << slot << " claimed twice";
    seen[slot] = true;
  }
  EXPECT_EQ(family1::FindFreeAudioSlot(context_), family1::kNoSlot);
  for (ULONG slot : claimed) device_->ReleaseAudioBuffer(kChannel, slot);
}

TEST_F(AudioRing, AFailedAttachGivesTheSlotBackAndKeepsNoIndexOfIt) {
  const ULONG slot = family1::FindFreeAudioSlot(context_);
  ASSERT_EQ(slot, 0u);
  platform::FailNextPoolAllocations(0, 1);
  EXPECT_EQ(family1::AttachAudioSlot(context_, slot), -1);
  EXPECT_EQ(context_->m_nSlot, static_cast<LONG>(family1::kNoSlot));
  EXPECT_EQ(context_->m_bSlotAttached, 0u);
  EXPECT_EQ(device_->m_AudioSlots[kChannel].Allocated[slot], 0u) << "the claim is given back";
  EXPECT_EQ(family1::FindFreeAudioSlot(context_), slot);
  device_->ReleaseAudioBuffer(kChannel, slot);
}

// Ticks that run while the capture stops, over and over (as the timer DPC would on another processor, and one more
// that begins just as the stop cancels the timer): every stop returns, and no tick is left busy.
TEST_F(AudioRing, AStopDuringTicksAlwaysEnds) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 200;
#else
  constexpr int kRounds = 2000;
#endif
  // Another client keeps the channel: the stops here do not wait for the board's stop handshake.
  device_->m_AudioSlots[kChannel].Allocated[family1::kSlotsPerChannel - 1] = 1;
  // No register window behind this device: writes go nowhere and reads give all ones (not in D0, so not "lost").
  KeInitializeDpc(&context_->m_TimerDpc, family1::AudioTimerDpc, context_);
  KeInitializeEvent(&context_->m_TickIdleEvent, NotificationEvent, FALSE);
  KeInitializeTimer(&context_->m_Timer);
  for (int round = 0; round < kRounds; ++round) {
    family1::StartAudioCapture(context_);
    std::atomic<bool> ticking{true};
    std::thread ticks([&] {
      KIRQL irql;
      KeRaiseIrql(DISPATCH_LEVEL, &irql);
      while (ticking) family1::AudioTimerTick(context_);
      KeLowerIrql(irql);
    });
    family1::StopAudioCapture(context_);
    ticking = false;
    ticks.join();
  }
  KeFlushQueuedDpcs();
  EXPECT_EQ(context_->m_bTickBusy, 0);
  EXPECT_EQ(context_->m_nCaptureState, family1::kCaptureStopped);
  device_->m_AudioSlots[kChannel].Allocated[family1::kSlotsPerChannel - 1] = 0;
}

}  // namespace
