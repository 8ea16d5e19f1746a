// Frames and audio from a started family-3 board reach client slots byte for byte: on the four-input model every
// channel's frames, each at its own geometry, into that channel's slots only; on the one-input model its embedded
// audio in whole halves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/common/pci_ids.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family3/family3_fixture.h"
#include "tests/support/audio_halves.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Family3Board;
using family3_testing::Input;
using family3_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

std::string NameOf(const GeometryCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "i" : "");
}

// Takes three frames from `client` of channel ch and checks each against the board's picture on that channel: the
// frame its stamp names, of this channel, later than the one before.
void ExpectFramesOfThePicture(SlotClient& client, ULONG ch, const GeometryCase& c) {
  const ULONG frameBytes = 2 * c.width * c.height;
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, Layout::kYuy2, c.width, c.height, frameBytes);
  uint32_t next = 0;
  for (int received = 0; received < 3; ++received) {
    std::vector<UCHAR> bytes;
    family3::FrameBufferState state{};
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); })) << "no frame";
    EXPECT_EQ(state.InputWidth, c.width);
    EXPECT_EQ(state.InputHeight, c.height);
    EXPECT_EQ(state.Interlaced, c.interlaced ? 1u : 0u);
    const std::optional<sim::pattern::Stamp> stamp =
        sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->channel, ch) << "a frame of another channel";
    ASSERT_GE(stamp->frame, next) << "frames come in order";
    ASSERT_EQ(std::memcmp(renderer.Render(stamp->frame), bytes.data(), frameBytes), 0)
        << "frame " << stamp->frame << " is not the board's whole frame";
    next = stamp->frame + 1;
  }
}

TEST(Capture, EveryChannelOfTheFourInputBoardDeliversItsOwnFramesByteForByte) {
  const GeometryCase inputs[4] = {{720, 480, false}, {720, 576, false}, {720, 240, true}, {1024, 768, false}};
  sim::family3::BoardConfig config = ConfigWith(pci_ids::family3::kQuad);
  for (ULONG ch = 0; ch < 4; ++ch) config.inputs[ch] = Input(inputs[ch].width, inputs[ch].height, inputs[ch].interlaced);
  Family3Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family3::Device* device = machine.Device();
  std::vector<std::unique_ptr<SlotClient>> clients;
  for (ULONG ch = 0; ch < 4; ++ch) {
    ASSERT_TRUE(machine.AwaitTaken(ch, inputs[ch].width, inputs[ch].height, inputs[ch].interlaced));
    for (ULONG slot : {0u, 15u}) clients.push_back(std::make_unique<SlotClient>(device, ch, slot));
    device->StartVideoChannel(ch);
  }
  for (ULONG ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch) + " " + NameOf(inputs[ch]));
    for (ULONG k = 0; k < 2; ++k) ExpectFramesOfThePicture(*clients[2 * ch + k], ch, inputs[ch]);
  }
  for (ULONG ch = 0; ch < 4; ++ch) device->StopVideoChannel(ch);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// After a stop and start with a 720 x 576 input unchanged, frames are whole again: none is cut at the 720 x 480 split
// the start begins with.
TEST(Capture, AfterAStopAndStartWithTheInputUnchangedFramesAreWholeAgain) {
  const GeometryCase c{720, 576, false};
  Family3Board machine(ConfigWith(pci_ids::family3::kSingleWithAudio, Input(c.width, c.height)));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
    ASSERT_TRUE(machine.AwaitTaken(0, c.width, c.height));
    {
      SlotClient client(device, 0, 3);
      device->StartVideoChannel(0);
      ExpectFramesOfThePicture(client, 0, c);
      device->StopVideoChannel(0);
    }
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
}

// The one-input model's embedded audio (channel 0): each buffer one whole half of the board's tone, in order.
TEST(AudioCapture, HalvesOfTheEmbeddedAudioReachEverySlotInOrder) {
  Family3Board machine(ConfigWith(pci_ids::family3::kSingleWithAudio));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family3::Device* device = machine.Device();
  for (ULONG slot = 0; slot < family3::kSlotsPerChannel; ++slot) ASSERT_EQ(device->AllocAudioBuffer(0, slot), 0);
  device->StartAudioChannel(0);
  for (ULONG slot : {0u, 15u}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    ASSERT_NO_FATAL_FAILURE(
        test_support::ExpectWholeHalvesOfTheToneInOrder(device, 0, slot, family3::kAudioChunkSize, 0));
  }
  device->StopAudioChannel(0);
  for (ULONG slot = 0; slot < family3::kSlotsPerChannel; ++slot) device->ReleaseAudioBuffer(0, slot);
}

}  // namespace
