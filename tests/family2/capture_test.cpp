// Frames and audio from a started family-2 board reach client slots byte for byte: frames through the four segments
// at geometries from the smallest the segments carry to the largest listed, interlaced fields included, and again
// after a stop and start with the input unchanged; the embedded audio and the line-in in whole halves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/common/pci_ids.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family2/family2_fixture.h"
#include "tests/support/audio_halves.h"

namespace {

using family2_testing::Family2Board;
using family2_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  uint32_t width, height;
  bool interlaced;
};

std::string NameOf(const GeometryCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "i" : "");
}

// The number of the board's frame whose picture equals `bytes`, not earlier than `from`: the one its stamp names, or
// for pictures too small to carry a stamp, found by searching forward.
std::optional<uint32_t> MatchFrame(sim::pattern::PatternRenderer& renderer, const GeometryCase& c,
                                   const std::vector<UCHAR>& bytes, uint32_t from) {
  auto equals = [&](uint32_t frame) { return std::memcmp(renderer.Render(frame), bytes.data(), bytes.size()) == 0; };
  const std::optional<sim::pattern::Stamp> stamp =
      sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
  if (stamp) return stamp->frame >= from && equals(stamp->frame) ? std::optional<uint32_t>(stamp->frame) : std::nullopt;
  for (uint32_t frame = from; frame < from + 4000; ++frame)
    if (equals(frame)) return frame;
  return std::nullopt;
}

// Takes three frames from each client and checks each against the board's picture: the frame its stamp names,
// later than the one before.
void ExpectFramesOfThePicture(family2::Device* device, std::vector<std::unique_ptr<SlotClient>>& clients,
                              const GeometryCase& c) {
  const ULONG frameBytes = 2 * c.width * c.height;
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, Layout::kYuy2, c.width, c.height, frameBytes);
  for (auto& client : clients) {
    uint32_t next = 0;
    for (int received = 0; received < 3; ++received) {
      std::vector<UCHAR> bytes;
      family2::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return client->TakeFrame(bytes, state, frameBytes); })) << "no frame";
      EXPECT_EQ(state.InputWidth, c.width);
      EXPECT_EQ(state.InputHeight, c.height);
      EXPECT_EQ(state.Interlaced, c.interlaced ? 1u : 0u);
      const std::optional<uint32_t> frame = MatchFrame(renderer, c, bytes, next);
      ASSERT_TRUE(frame.has_value()) << "a delivered frame is not a frame the board sent";
      next = *frame + 1;  // frames come in order
    }
  }
}

TEST(Capture, FramesReachEverySlotByteForByteAtEachGeometry) {
  const GeometryCase cases[] = {{1920, 1080, false}, {3840, 2160, false}, {4096, 2160, false},
                                {1920, 540, true},   {640, 480, false},   {640, 7, false}};
  sim::family2::BoardConfig config;
  config.input = family2_testing::Input(1920, 1080);
  Family2Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family2::Device* device = machine.Device();
  device->StartVideoChannel(0);
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(NameOf(c));
    ASSERT_TRUE(machine.SettleInput(0, c.width, c.height, c.interlaced));
    std::vector<std::unique_ptr<SlotClient>> clients;
    for (ULONG slot : {0u, 15u}) clients.push_back(std::make_unique<SlotClient>(device, 0, slot));
    ExpectFramesOfThePicture(device, clients, c);
  }
  device->StopVideoChannel(0);
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// Every start begins at 1920 x 1080; an input that stayed the same across the stop gets its segments again.
TEST(Capture, AfterAStopAndStartWithTheInputUnchangedFramesAreWholeAgain) {
  for (const GeometryCase& c : {GeometryCase{3840, 2160, false}, GeometryCase{1920, 1080, false}}) {
    SCOPED_TRACE(NameOf(c));
    sim::family2::BoardConfig config;
    config.input = family2_testing::Input(c.width, c.height);
    Family2Board machine(config);
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start + 1));
      ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
      family2::Device* device = machine.Device();
      ASSERT_TRUE(machine.SettleInput(0, c.width, c.height));
      device->StartVideoChannel(0);
      {
        std::vector<std::unique_ptr<SlotClient>> clients;
        clients.push_back(std::make_unique<SlotClient>(device, 0, 3));
        ExpectFramesOfThePicture(device, clients, c);
      }
      device->StopVideoChannel(0);
      ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    }
  }
}

}  // namespace

// Halves the board signals without writing them (stale), or neither writes nor signals (missing): no client ever
// receives a frame that is not one the board sent whole.
TEST(CaptureFaults, StaleAndMissingHalvesNeverReachAClient) {
  const GeometryCase c{1920, 1080, false};
  sim::family2::BoardConfig config;
  config.input = family2_testing::Input(c.width, c.height);
  Family2Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family2::Device* device = machine.Device();
  SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
  const ULONG frameBytes = 2 * c.width * c.height;
  std::vector<UCHAR> bytes;
  family2::FrameBufferState state{};
  // Faults in a running stream: the blocks have been delivered from once and carry the sentinels.
  ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); }));
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.video[0].staleFirstParts = 2;
    knobs.video[0].staleSecondParts = 2;
    knobs.video[0].missingFirstParts = 2;
    knobs.video[0].missingSecondParts = 2;
  });
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, Layout::kYuy2, c.width, c.height, frameBytes);
  uint32_t next = 0;
  for (int received = 0; received < 12; ++received) {
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); }));
    const std::optional<uint32_t> frame = MatchFrame(renderer, c, bytes, next);
    ASSERT_TRUE(frame.has_value()) << "frame " << received << " is torn or stale";
    next = *frame + 1;
  }
  device->StopVideoChannel(0);
}

// Every frame delivered around an input change, whichever geometry its label gives, is a whole frame the board sent
// at that geometry: the frame torn by the change, and frames of the new geometry still cut at the old lengths, never
// are.
TEST(CaptureFaults, AGeometryChangeMidFrameDeliversOnlyWholeFramesOfTheirLabelledGeometry) {
  // A third of the usual rate: a copy held off the processor for longer than a segment period is dropped whatever
  // the geometry does; the slower input keeps this test about the change.
  auto input = [](uint32_t width, uint32_t height, bool interlaced) {
    return sim::InputState{true, width, height, interlaced, family2_testing::kInputRate / 3, false};
  };
  struct ChangeCase {
    const char* name;
    sim::InputState from, to;
  } cases[] = {
      {"larger", input(1920, 1080, false), input(3840, 2160, false)},
      {"smaller", input(3840, 2160, false), input(1920, 1080, false)},
      {"to interlaced fields", input(1920, 1080, false), input(1920, 540, true)},
      {"narrow", input(640, 480, false), input(800, 600, false)},
  };
  for (const ChangeCase& change : cases) {
    SCOPED_TRACE(change.name);
    sim::family2::BoardConfig config;
    config.input = change.from;
    Family2Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family2::Device* device = machine.Device();
    SlotClient client(device, 0, 0);
    device->StartVideoChannel(0);
    ASSERT_TRUE(WaitUntil([&] {
      return LoadShared(device->m_ChannelFormat[0][0].InputWidth) == change.from.width &&
             LoadShared(device->m_bNoSignal[0]) == 0;
    }));
    machine.Board().ChangeFaults([&](sim::FaultKnobs& knobs) { knobs.video[0].changeAfterFirstPart = change.to; });

    int checkedNew = 0;
    uint32_t next = 0;
    for (int seen = 0; seen < 60 && checkedNew < 3; ++seen) {
      std::vector<UCHAR> bytes;
      family2::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, family2::Description::kCaptureBufferSize); }));
      const GeometryCase labelled{state.InputWidth, state.InputHeight, state.Interlaced != 0};
      const sim::InputState labelledInput = input(labelled.width, labelled.height, labelled.interlaced);
      ASSERT_TRUE(labelledInput == change.from || labelledInput == change.to) << "labelled " << NameOf(labelled);
      bytes.resize(2 * labelled.width * labelled.height);
      sim::pattern::PatternRenderer renderer;
      renderer.Configure(0, Layout::kYuy2, labelled.width, labelled.height, bytes.size());
      const std::optional<uint32_t> frame = MatchFrame(renderer, labelled, bytes, next);
      ASSERT_TRUE(frame.has_value()) << "frame " << seen << " is not a whole " << NameOf(labelled)
                                     << " frame of the board's";
      next = *frame + 1;
      if (labelledInput == change.to) ++checkedNew;
    }
    EXPECT_EQ(checkedNew, 3);
    device->StopVideoChannel(0);
  }
}

namespace {

// The embedded audio (channel 0) and, on the line-in model, the line-in (channel 4): each buffer one whole half of
// the board's tone, in order.
TEST(AudioCapture, HalvesOfTheEmbeddedAudioAndTheLineInReachEverySlotInOrder) {
  sim::family2::BoardConfig config;
  config.deviceId = pci_ids::family2::kLineIn;
  Family2Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family2::Device* device = machine.Device();
  for (ULONG a : {0u, family2::kLineInIndex}) {
    SCOPED_TRACE("audio channel " + std::to_string(a));
    for (ULONG slot = 0; slot < family2::kSlotsPerChannel; ++slot) ASSERT_EQ(device->AllocAudioBuffer(a, slot), 0);
    device->StartAudioChannel(a);
    for (ULONG slot : {0u, 15u}) {
      SCOPED_TRACE("slot " + std::to_string(slot));
      ASSERT_NO_FATAL_FAILURE(
          test_support::ExpectWholeHalvesOfTheToneInOrder(device, a, slot, family2::kAudioChunkSize, a));
    }
    device->StopAudioChannel(a);
    for (ULONG slot = 0; slot < family2::kSlotsPerChannel; ++slot) device->ReleaseAudioBuffer(a, slot);
  }
}

}  // namespace
