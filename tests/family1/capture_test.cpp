// Frames and audio from a simulated family-1 board reach client slots byte for byte, in every transport, for one to
// sixteen clients, and faulty parts are never delivered.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family1/family1_fixture.h"
#include "tests/support/audio_halves.h"

namespace {

using family1_testing::Family1Board;
using family1_testing::SlotClient;
using test_support::WaitUntil;
using sim::pattern::Layout;

struct TransportCase {
  const char* name;
  uint8_t transport;
  bool choosesTransport;  // hardware 123.1 picking transport 1 itself (the reference layout)
  Layout layout;
  uint32_t width, height;
};

sim::family1::BoardConfig ConfigFor(const TransportCase& c) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDual;
  config.transport = c.transport;
  if (c.choosesTransport) {
    config.hwMinor = 1;
    config.choosesTransport = true;
    config.link5GTs = false;  // the board then picks transport 1
  }
  config.inputs[0] = sim::InputState{true, c.width, c.height, false, family1_testing::kInputRate, false};
  return config;
}

// The frame number whose rendering equals `bytes`: read from the picture's stamp in YUY2, searched forward from
// `from` in the packed layouts.
std::optional<uint32_t> MatchFrame(sim::pattern::PatternRenderer& renderer, Layout layout, uint32_t width,
                                   uint32_t height, const std::vector<UCHAR>& bytes, uint32_t from) {
  auto equals = [&](uint32_t frame) { return std::memcmp(renderer.Render(frame), bytes.data(), bytes.size()) == 0; };
  if (layout == Layout::kYuy2) {
    std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(bytes.data(), width, height, 2 * width);
    if (stamp && stamp->frame >= from && equals(stamp->frame)) return stamp->frame;
    return std::nullopt;
  }
  for (uint32_t frame = from; frame < from + 4000; ++frame)
    if (equals(frame)) return frame;
  return std::nullopt;
}

class Capture : public ::testing::TestWithParam<TransportCase> {};

TEST_P(Capture, FramesReachEverySlotByteForByteInOrder) {
  const TransportCase& c = GetParam();
  Family1Board machine(ConfigFor(c));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  ASSERT_EQ(device->m_nTransport, c.choosesTransport ? 1u : c.transport);
  const ULONG frameBytes = family1::TransportFrameBytes(device->m_nTransport, c.width, c.height);

  std::vector<std::unique_ptr<SlotClient>> clients;
  for (ULONG slot : {0u, 3u, 15u}) clients.push_back(std::make_unique<SlotClient>(device, 0, slot));
  device->StartVideoChannel(0);
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; })) << "the input never became stable";

  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, c.layout, c.width, c.height, frameBytes);
  for (auto& client : clients) {
    uint32_t next = 0;
    for (int received = 0; received < 3; ++received) {
      std::vector<UCHAR> bytes;
      family1::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return client->TakeFrame(bytes, state, frameBytes); })) << c.name;
      EXPECT_EQ(state.InputWidth, c.width);
      EXPECT_EQ(state.InputHeight, c.height);
      std::optional<uint32_t> frame = MatchFrame(renderer, c.layout, c.width, c.height, bytes, next);
      ASSERT_TRUE(frame.has_value()) << c.name << ": a delivered frame is not a frame the board sent";
      next = *frame + 1;  // frames come in order
    }
  }
  device->StopVideoChannel(0);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, Capture,
    ::testing::Values(TransportCase{"yuy2", 0, false, Layout::kYuy2, 640, 480},
                      TransportCase{"packed12", 1, false, Layout::kPacked12, 640, 480},
                      TransportCase{"packed12_reference", 0, true, Layout::kPacked12, 640, 480},
                      TransportCase{"packed10", 2, false, Layout::kPacked10Cycles, 640, 480},
                      TransportCase{"yuy2_1080p", 0, false, Layout::kYuy2, 1920, 1080}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

// A start cuts every channel at 1920 x 1080; an input that stayed at another size across a stop and start must get
// its own split back, or its frames are cut at the wrong place and never whole.
TEST(Capture, AfterAStopAndStartWithTheInputUnchangedFramesAreWholeAgain) {
  const TransportCase c{"yuy2_720p", 0, false, Layout::kYuy2, 1280, 720};
  Family1Board machine(ConfigFor(c));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family1::Device* device = machine.Device();
    const ULONG frameBytes = family1::TransportFrameBytes(device->m_nTransport, c.width, c.height);
    {
      SlotClient client(device, 0, 3);
      device->StartVideoChannel(0);
      ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
      sim::pattern::PatternRenderer renderer;
      renderer.Configure(0, c.layout, c.width, c.height, frameBytes);
      uint32_t next = 0;
      for (int received = 0; received < 3; ++received) {
        std::vector<UCHAR> bytes;
        family1::FrameBufferState state{};
        ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); }));
        std::optional<uint32_t> frame = MatchFrame(renderer, c.layout, c.width, c.height, bytes, next);
        ASSERT_TRUE(frame.has_value()) << "a delivered frame is not a frame the board sent";
        next = *frame + 1;
      }
      device->StopVideoChannel(0);
    }
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
}

TEST(CaptureFaults, StaleMissingAndMismatchedPartsNeverReachAClient) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kSingle;
  config.inputs[0] = sim::InputState{true, 640, 480, false, family1_testing::kInputRate, false};
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  const ULONG frameBytes = family1::TransportFrameBytes(0, 640, 480);
  SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));

  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.video[0].staleFirstParts = 2;
    knobs.video[0].staleSecondParts = 2;
    knobs.video[0].missingFirstParts = 2;
    knobs.video[0].missingSecondParts = 2;
    knobs.video[0].mismatchedSequences = 2;
  });
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, Layout::kYuy2, 640, 480, frameBytes);
  uint32_t next = 0;
  for (int received = 0; received < 30; ++received) {
    std::vector<UCHAR> bytes;
    family1::FrameBufferState state{};
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); }));
    std::optional<uint32_t> frame = MatchFrame(renderer, Layout::kYuy2, 640, 480, bytes, next);
    ASSERT_TRUE(frame.has_value()) << "frame " << received << " is torn or stale";
    next = *frame + 1;
  }
  device->StopVideoChannel(0);
}

struct GeometryChangeCase {
  const char* name;
  sim::InputState from, to;
};

// Every frame delivered around an input change, whichever size its label gives, is a whole frame the board sent at
// that size: the frame torn by the change, and the frames of the new size still cut at the old split, never are.
TEST(CaptureFaults, AGeometryChangeMidFrameDeliversOnlyWholeFramesOfTheirLabelledGeometry) {
  // A third of the usual rate: a delivery copy held off the processor for two part periods (a loaded machine under
  // a sanitizer) copies a region the board has written again meanwhile, whatever the geometry does; the slower
  // input keeps this test about the change.
  auto input = [](uint32_t width, uint32_t lines, bool interlaced) {
    return sim::InputState{true, width, lines, interlaced, family1_testing::kInputRate / 3, false};
  };
  const GeometryChangeCase cases[] = {
      {"larger", input(640, 480, false), input(800, 600, false)},
      {"smaller", input(800, 600, false), input(640, 480, false)},
      {"to interlaced fields", input(640, 480, false), input(720, 240, true)},
      {"from interlaced fields", input(720, 288, true), input(640, 480, false)},
  };
  for (const GeometryChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::family1::BoardConfig config;
    config.deviceId = pci_ids::family1::kSingle;
    config.inputs[0] = c.from;
    Family1Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family1::Device* device = machine.Device();
    SlotClient client(device, 0, 0);
    device->StartVideoChannel(0);
    ASSERT_TRUE(WaitUntil([&] {
      return LoadShared(device->m_ChannelFormat[0][0].InputWidth) == c.from.width &&
             LoadShared(device->m_bNoSignal[0]) == 0;
    }));
    machine.Board().ChangeFaults([&](sim::FaultKnobs& knobs) { knobs.video[0].changeAfterFirstPart = c.to; });

    int checkedOld = 0, checkedNew = 0;
    uint32_t next = 0;
    for (int seen = 0; seen < 60 && checkedNew < 3; ++seen) {
      std::vector<UCHAR> bytes;
      family1::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, family1::kCaptureBufferSize); }));
      const sim::InputState labelled = input(state.InputWidth, state.InputHeight, state.Interlaced != 0);
      ASSERT_TRUE(labelled == c.from || labelled == c.to)
          << "labelled " << state.InputWidth << "x" << state.InputHeight << (state.Interlaced ? "i" : "p");
      const ULONG frameBytes = family1::TransportFrameBytes(0, labelled.width, labelled.height);
      bytes.resize(frameBytes);
      sim::pattern::PatternRenderer renderer;
      renderer.Configure(0, Layout::kYuy2, labelled.width, labelled.height, frameBytes);
      std::optional<uint32_t> frame = MatchFrame(renderer, Layout::kYuy2, labelled.width, labelled.height, bytes, next);
      ASSERT_TRUE(frame.has_value()) << "frame " << seen << " is not a whole " << labelled.width << "x"
                                     << labelled.height << " frame of the board's";
      next = *frame + 1;
      ++(labelled == c.to ? checkedNew : checkedOld);
    }
    EXPECT_EQ(checkedNew, 3);
    device->StopVideoChannel(0);
  }
}

TEST(AudioCapture, HalvesReachEverySlotAsTheBoardsToneInOrder) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDualLineIn;
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  for (ULONG a : {1u, family1::kLineInIndex}) {
    for (ULONG slot = 0; slot < family1::kSlotsPerChannel; ++slot) ASSERT_EQ(device->AllocAudioBuffer(a, slot), 0);
    device->StartAudioChannel(a);
    for (ULONG slot : {0u, 15u}) {
      SCOPED_TRACE("audio channel " + std::to_string(a) + " slot " + std::to_string(slot));
      ASSERT_NO_FATAL_FAILURE(
          test_support::ExpectWholeHalvesOfTheToneInOrder(device, a, slot, family1::kAudioChunkSize, a));
    }
    device->StopAudioChannel(a);
    for (ULONG slot = 0; slot < family1::kSlotsPerChannel; ++slot) device->ReleaseAudioBuffer(a, slot);
  }
}

}  // namespace
