// Frames and audio from a started family-4 board reach client slots byte for byte: each channel's frames with the
// first part in the entry's first buffer and the rest in its second, each at the lengths of the input's split; both
// inputs' embedded audio in whole halves; and an input whose parts would not fit in front of the audio areas never
// writes into them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/forms/device/frame_split.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family4/family4_fixture.h"
#include "tests/support/audio_halves.h"
#include "tests/support/input_rate.h"

namespace {

using family4_testing::ConfigWith;
using family4_testing::Family4Board;
using family4_testing::Input;
using family4_testing::PartClient;
using family4_testing::TakenFrame;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

// Takes three frames from `client` of channel ch and checks each against the board's picture on that channel: the
// first part's bytes then the rest's are the frame its stamp names, of this channel, later than the one before.
void ExpectFramesOfThePicture(PartClient& client, ULONG ch, const GeometryCase& c) {
  const ULONG frameBytes = 2 * c.width * c.height;
  const forms::FrameSplit split = forms::SplitFrame(0, ch, c.width, c.height);
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, Layout::kYuy2, c.width, c.height, frameBytes);
  uint32_t next = 0;
  for (int received = 0; received < 3; ++received) {
    TakenFrame frame;
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(frame); })) << "no frame";
    EXPECT_EQ(frame.state.InputWidth, c.width);
    EXPECT_EQ(frame.state.InputHeight, c.height);
    EXPECT_EQ(frame.state.Interlaced, c.interlaced ? 1u : 0u);
    ASSERT_EQ(frame.first.size(), split.FirstLength);
    ASSERT_EQ(frame.second.size(), split.SecondLength);
    std::vector<UCHAR> bytes = frame.first;
    bytes.insert(bytes.end(), frame.second.begin(), frame.second.end());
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

TEST(Capture, EachChannelDeliversItsOwnFramesInTwoPartsByteForByte) {
  const GeometryCase inputs[2] = {{1920, 1080, false}, {720, 240, true}};
  sim::family4::BoardConfig config = ConfigWith();
  for (ULONG ch = 0; ch < 2; ++ch) config.inputs[ch] = Input(inputs[ch].width, inputs[ch].height, inputs[ch].interlaced);
  Family4Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family4::Device* device = machine.Device();
  std::vector<std::unique_ptr<PartClient>> clients;
  for (ULONG ch = 0; ch < 2; ++ch) {
    ASSERT_TRUE(machine.AwaitTaken(ch, inputs[ch].width, inputs[ch].height, inputs[ch].interlaced));
    clients.push_back(std::make_unique<PartClient>(device, ch, ch == 0 ? 0u : 15u));
    device->StartVideoChannel(ch);
  }
  for (ULONG ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    ExpectFramesOfThePicture(*clients[ch], ch, inputs[ch]);
  }
  for (ULONG ch = 0; ch < 2; ++ch) device->StopVideoChannel(ch);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// Each input's embedded audio: audio channel a in the area of block a, each buffer one whole half of its tone.
TEST(AudioCapture, HalvesOfBothInputsEmbeddedAudioReachEverySlotInOrder) {
  Family4Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family4::Device* device = machine.Device();
  for (ULONG a = 0; a < 2; ++a) {
    for (ULONG slot = 0; slot < family4::kSlotsPerChannel; ++slot) ASSERT_EQ(device->AllocAudioBuffer(a, slot), 0);
    device->StartAudioChannel(a);
  }
  for (ULONG a = 0; a < 2; ++a) {
    for (ULONG slot : {0u, 15u}) {
      SCOPED_TRACE("audio " + std::to_string(a) + " slot " + std::to_string(slot));
      ASSERT_NO_FATAL_FAILURE(
          test_support::ExpectWholeHalvesOfTheToneInOrder(device, a, slot, family4::kAudioChunkSize, a));
    }
  }
  for (ULONG a = 0; a < 2; ++a) {
    device->StopAudioChannel(a);
    for (ULONG slot = 0; slot < family4::kSlotsPerChannel; ++slot) device->ReleaseAudioBuffer(a, slot);
  }
}

// A 4096 x 2304 input on channel 0: the wide rule takes it, but each of its parts would fill a whole block, the
// second over channel 1's audio area in block 1. The channel shows no signal, and the board, still streaming the
// input at the channel's old split, cuts each part where the audio area begins: no part lands over a running audio
// channel's area and nothing is written outside the blocks, while channel 1's audio keeps coming.
TEST(Capture, AnInputTooLargeForTheBlocksNeverWritesIntoAnAudioArea) {
  sim::family4::BoardConfig config = ConfigWith();
  config.inputs[0] = sim::InputState{true, 4096, 2304, false, test_support::InputRate(10), false};
  Family4Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family4::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(1, 1920, 1080));
  EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
  for (ULONG a = 0; a < 2; ++a) {
    ASSERT_EQ(device->AllocAudioBuffer(a, 0), 0);
    device->StartAudioChannel(a);
  }
  {
    PartClient client(device, 0, 0);
    device->StartVideoChannel(0);
    const uint64_t startParts = machine.Board().Counters().video[0].partsWritten;
    ASSERT_TRUE(WaitUntil([&] { return machine.Board().Counters().video[0].partsWritten >= startParts + 6; }));
    const uint64_t halves = machine.Board().Counters().audio[1].halvesWritten;
    ASSERT_TRUE(WaitUntil([&] { return machine.Board().Counters().audio[1].halvesWritten > halves; }));
    device->StopVideoChannel(0);
    TakenFrame frame;
    EXPECT_FALSE(client.TakeFrame(frame)) << "no frame of an input the channel does not show";
  }
  for (ULONG a = 0; a < 2; ++a) {
    device->StopAudioChannel(a);
    device->ReleaseAudioBuffer(a, 0);
  }
  EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
  EXPECT_EQ(machine.Board().Counters().video[0].partsIntoAudioAreas, 0u);
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

}  // namespace
