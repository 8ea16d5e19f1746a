// Frames and audio from a started family-5 board reach client slots: every channel's frames byte for byte at its
// own geometry, each channel's embedded audio in whole halves; an entry completes only in a slot that took the
// frame's first part; and a frame whose second part was lost is completed by the next frame's second part, as the
// delivery without frame numbers does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family5/family5_fixture.h"
#include "tests/support/audio_halves.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Family5Board;
using family5_testing::Input;
using family5_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

// The next frame from `client` of channel ch, its bytes and the frame number its stamp names.
uint32_t TakeStampedFrame(SlotClient& client, ULONG ch, const GeometryCase& c, std::vector<UCHAR>& bytes) {
  family5::FrameBufferState state{};
  EXPECT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, 2 * c.width * c.height); })) << "no frame";
  EXPECT_EQ(state.InputWidth, c.width);
  EXPECT_EQ(state.InputHeight, c.height);
  EXPECT_EQ(state.Interlaced, c.interlaced ? 1u : 0u);
  if (bytes.empty()) return 0;
  const std::optional<sim::pattern::Stamp> stamp =
      sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
  EXPECT_TRUE(stamp.has_value());
  if (!stamp) return 0;
  EXPECT_EQ(stamp->channel, ch) << "a frame of another channel";
  return stamp->frame;
}

TEST(Capture, EveryChannelDeliversItsOwnFramesByteForByte) {
  const GeometryCase inputs[4] = {{1920, 1080, false}, {1920, 540, true}, {2560, 1440, false}, {720, 576, false}};
  // At 10 pictures a second: the board writes a part again one period after it signalled it, and a work item held
  // off that long on a loaded host would copy a part the board is rewriting (the delivery keeps no intact check).
  sim::family5::BoardConfig config = ConfigWith();
  for (ULONG ch = 0; ch < 4; ++ch) {
    config.inputs[ch] = Input(inputs[ch].width, inputs[ch].height, inputs[ch].interlaced);
    config.inputs[ch].rate = 10;
  }
  Family5Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  std::vector<std::unique_ptr<SlotClient>> clients;
  for (ULONG ch = 0; ch < 4; ++ch) {
    ASSERT_TRUE(machine.AwaitTaken(ch, inputs[ch].width, inputs[ch].height, inputs[ch].interlaced));
    clients.push_back(std::make_unique<SlotClient>(device, ch, 5 * ch));
    device->StartVideoChannel(ch);
  }
  for (ULONG ch = 0; ch < 4; ++ch) {
    const GeometryCase& c = inputs[ch];
    SCOPED_TRACE("channel " + std::to_string(ch) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const ULONG frameBytes = 2 * c.width * c.height;
    sim::pattern::PatternRenderer renderer;
    renderer.Configure(ch, Layout::kYuy2, c.width, c.height, frameBytes);
    uint32_t next = 0;
    for (int received = 0; received < 3; ++received) {
      std::vector<UCHAR> bytes;
      const uint32_t frame = TakeStampedFrame(*clients[ch], ch, c, bytes);
      ASSERT_EQ(bytes.size(), frameBytes);
      ASSERT_GE(frame, next) << "frames come in order";
      ASSERT_EQ(std::memcmp(renderer.Render(frame), bytes.data(), frameBytes), 0)
          << "frame " << frame << " is not the board's whole frame";
      next = frame + 1;
    }
  }
  for (ULONG ch = 0; ch < 4; ++ch) device->StopVideoChannel(ch);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// Audio channel a is the embedded audio of video channel a, its area at the end of block a.
TEST(AudioCapture, HalvesOfEachChannelsEmbeddedAudioReachItsSlotsInOrder) {
  Family5Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  for (ULONG a : {0u, 3u}) {
    SCOPED_TRACE("audio channel " + std::to_string(a));
    for (ULONG slot : {0u, 15u}) ASSERT_EQ(device->AllocAudioBuffer(a, slot), 0);
    device->StartAudioChannel(a);
    for (ULONG slot : {0u, 15u}) {
      ASSERT_NO_FATAL_FAILURE(
          test_support::ExpectWholeHalvesOfTheToneInOrder(device, a, slot, family5::kAudioChunkSize, a));
    }
    device->StopAudioChannel(a);
    for (ULONG slot : {0u, 15u}) device->ReleaseAudioBuffer(a, slot);
  }
}

// White box on a started board whose channel does not run, so that the test lands the parts: capture buffers come
// zeroed, and a slot allocated between a frame's two parts is not completed by the second part (its buffer holds no
// first part of that frame), while the slot that took the first part is.
TEST(Capture, OnlyASlotThatTookTheFirstPartIsCompletedByTheSecond) {
  constexpr ULONG ch = 1;
  Family5Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  const ULONG first = device->m_FrameSplit[ch].FirstLength;
  const ULONG second = device->m_FrameSplit[ch].SecondLength;
  UCHAR* const block = device->m_pbyVideoBuffer[ch];
  const auto deliver = [&](bool firstPart, UCHAR fill) {
    std::fill_n(block + (firstPart ? 0 : first), firstPart ? first : second, fill);
    StoreShared(device->m_nLatchedPart[ch], firstPart ? 1 : 0);
    return device->DeliverVideoFrame(ch);
  };

  ASSERT_EQ(device->AllocVideoBuffer(ch, 0), 0);
  for (ULONG b = 0; b < family5::kCaptureBuffersPerSlot; ++b) {
    const UCHAR* buffer = device->m_VideoSlots[ch].Buffers[0][b];
    EXPECT_TRUE(std::all_of(buffer, buffer + family5::Description::kCaptureBufferSize, [](UCHAR v) { return v == 0; }))
        << "buffer " << b << " is not zeroed";
  }
  // The input was just taken: frames are cut at its split once a second part has landed.
  EXPECT_EQ(deliver(false, 0xB0), -1);
  ASSERT_EQ(deliver(true, 0xA1), 0);
  ASSERT_EQ(device->AllocVideoBuffer(ch, 1), 0);
  ASSERT_EQ(deliver(false, 0xB1), 0);

  const family5::VideoSlots& slots = device->m_VideoSlots[ch];
  ASSERT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.Buffers[0][0][0], 0xA1);
  EXPECT_EQ(slots.Buffers[0][0][first - 1], 0xA1);
  EXPECT_EQ(slots.Buffers[0][0][first], 0xB1);
  EXPECT_EQ(slots.Buffers[0][0][first + second - 1], 0xB1);
  EXPECT_EQ(slots.States[1][0].Full, 0u) << "a slot without the first part was completed";
  EXPECT_EQ(slots.Buffers[1][0][first], 0) << "nothing is copied into a slot that waits for a first part";
  device->RleaseVideoBuffer(ch, 0);
  device->RleaseVideoBuffer(ch, 1);
}

// An input at one frame a second. After a good frame, frame N's second part is lost and frame N + 1's first part is
// signalled but not written: the next picture is frame N's first part with frame N + 1's second part.
TEST(Capture, ALostSecondPartAndAStaleFirstPartGiveATornFrame) {
  constexpr ULONG ch = 0;
  const GeometryCase c{1920, 1080, false};
  sim::InputState slow = Input(c.width, c.height);
  slow.rate = 1;
  sim::family5::BoardConfig config = ConfigWith();
  config.inputs[ch] = slow;
  Family5Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, c.width, c.height));
  const ULONG frameBytes = 2 * c.width * c.height;
  const ULONG first = device->m_FrameSplit[ch].FirstLength;
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, Layout::kYuy2, c.width, c.height, frameBytes);

  SlotClient client(device, ch, 0);
  device->StartVideoChannel(ch);
  std::vector<UCHAR> bytes;
  const uint32_t good = TakeStampedFrame(client, ch, c, bytes);
  ASSERT_EQ(std::memcmp(renderer.Render(good), bytes.data(), frameBytes), 0);
  // A first part was signalled and its second part is half a frame away.
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().Counters().video[ch].partsSignalled % 2 == 1; }));
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.video[ch].missingSecondParts = 1;
    knobs.video[ch].staleFirstParts = 1;
  });

  bool torn = false;
  for (int received = 0; received < 3 && !torn; ++received) {
    const uint32_t frame = TakeStampedFrame(client, ch, c, bytes);
    ASSERT_EQ(bytes.size(), frameBytes);
    if (std::memcmp(renderer.Render(frame), bytes.data(), frameBytes) == 0) continue;  // whole, from before
    torn = true;
    EXPECT_EQ(std::memcmp(renderer.Render(frame), bytes.data(), first), 0) << "the upper part is frame " << frame;
    const std::vector<UCHAR> next(renderer.Render(frame + 1), renderer.Render(frame + 1) + frameBytes);
    EXPECT_EQ(std::memcmp(next.data() + first, bytes.data() + first, frameBytes - first), 0)
        << "the lower part is frame " << frame + 1;
  }
  EXPECT_TRUE(torn) << "no frame was torn";
  device->StopVideoChannel(ch);
}

}  // namespace
