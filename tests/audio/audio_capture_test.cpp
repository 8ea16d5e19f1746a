// Capturing audio from a board's filters as applications do, on one board of each family with a line-in: the board's tone sample for sample, silence padding, time stamps with and without a clock, every pin state
// path with its slot and channel, many clients of one channel, and stops while the timer ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/audio/audio_app.h"
#include "tests/audio/tone_follower.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"

namespace {

using audio_test::AudioPin;
using audio_test::ClosePin;
using audio_test::OpenAudioFilter;
using audio_test::ReadBuffers;
using audio_test::ToneFollower;
using test_boards::BoardRow;
using test_rig::CaptureRig;
using test_rig::RigBoard;

// The stand-in's DPCs are host threads. On a loaded machine the audio DPC can lose the processor for longer than a
// half's 21 ms: the board's next half then replaces the latched one (the unit that spans the missing half is wrong
// and the next one continues later: a gap), or under the sanitizers the copy takes a half the board is rewriting
// (up to 6 wrong units). A slot or ring drained wrongly spoils whole chunks: more than that, as a rule.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kStopRounds = 8;
constexpr uint64_t kUnitsSpoiltByScheduling = 6;
#else
constexpr int kStopRounds = 40;
constexpr uint64_t kUnitsSpoiltByScheduling = 2;
#endif

// The audio of `stream` is channel `channel`'s tone, sample for sample and without gaps; `audioUnits` at least.
void ExpectTone(const std::vector<uint8_t>& stream, unsigned channel, uint64_t audioUnits, const std::string& what) {
  ToneFollower follower(channel);
  follower.Take(stream.data(), stream.size());
  EXPECT_GE(follower.AudioUnits(), audioUnits) << what;
  EXPECT_LE(follower.WrongUnits(), kUnitsSpoiltByScheduling) << what;
  EXPECT_LE(follower.Gaps(), kUnitsSpoiltByScheduling) << what;
}

// The line-in is part of the cases: rows with one.
std::vector<BoardRow> Boards() { return test_boards::RowsWith(test_boards::kRepresentativeBoards, 1, 1); }

// The audio filter of the board's last video input, whose channel is that input's: the second on a two-input board.
std::wstring LastInputFilter(const BoardRow& row) { return L"hdaudio" + std::to_wstring(row.videoInputs); }
unsigned LastInputChannel(const BoardRow& row) { return row.videoInputs - 1; }

class AudioCapture : public ::testing::TestWithParam<BoardRow> {
 protected:
  CaptureRig rig_{{RigBoard{GetParam().id, 0, {}}}};
};

// The filter carries the tone of the board's last video input's audio channel, or of the family's line-in channel.
enum class ToneCase { kLastInput, kLineIn };

std::wstring ToneFilter(const BoardRow& row, ToneCase tone) {
  return tone == ToneCase::kLineIn ? L"linein1" : LastInputFilter(row);
}

unsigned ToneChannel(const BoardRow& row, ToneCase tone) {
  return tone == ToneCase::kLineIn ? row.family->lineInAudioChannel : LastInputChannel(row);
}

class AudioTone : public ::testing::TestWithParam<std::tuple<BoardRow, ToneCase>> {
 protected:
  CaptureRig rig_{{RigBoard{std::get<0>(GetParam()).id, 0, {}}}};
};

TEST_P(AudioTone, TheStreamIsTheBoardsToneSampleForSampleWithoutGaps) {
  const ToneCase tone = std::get<1>(GetParam());
  HANDLE filter = OpenAudioFilter(ToneFilter(std::get<0>(GetParam()), tone));
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  HANDLE pin = AudioPin(filter, KSSTATE_RUN);
  ASSERT_NE(pin, nullptr);
  std::vector<KSSTREAM_HEADER> headers;
  const std::vector<uint8_t> stream = ReadBuffers(pin, 1920, 60, 4, &headers);
  ASSERT_EQ(stream.size(), 60u * 1920);
  ExpectTone(stream, ToneChannel(std::get<0>(GetParam()), tone), 61, "most of the stream is audio");
  for (const KSSTREAM_HEADER& header : headers)
    EXPECT_EQ(header.OptionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID, 0u) << "no clock: no time";
  ClosePin(pin);
  CloseHandle(filter);
}

// Named "<row>_<input>".
INSTANTIATE_TEST_SUITE_P(Inputs, AudioTone,
                         ::testing::Combine(::testing::ValuesIn(Boards()),
                                            ::testing::Values(ToneCase::kLastInput, ToneCase::kLineIn)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == ToneCase::kLineIn ? "_LineIn" : "_LastInput");
                         });

TEST_P(AudioCapture, LargeBuffersCarryWholeUnitsOfAudioThenSilenceAndAClockStampsThem) {
  HANDLE filter = OpenAudioFilter(L"hdaudio1");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  const KSDATAFORMAT_WAVEFORMATEX format = audio_test::WaveFormat(2, 48000, 16);
  HANDLE pin = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter, audio_test::kCapturePin, &format.DataFormat, &pin), ERROR_SUCCESS);
  HANDLE clock = ks_app::UseFilterClock(filter, pin);
  ASSERT_NE(clock, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));

  std::vector<KSSTREAM_HEADER> headers;
  const std::vector<uint8_t> stream = ReadBuffers(pin, 8192, 20, 4, &headers);
  ASSERT_EQ(stream.size(), 20u * 8192) << "every buffer is complete";
  ToneFollower follower(0);
  LONGLONG previous = -1;
  for (size_t b = 0; b < headers.size(); ++b) {
    const uint8_t* buffer = stream.data() + b * 8192;
    // At most one tick (1920 bytes) of audio, in whole units from the start; 8192 - 7680 = 512 bytes of silence
    // always end the buffer.
    for (size_t i = 7680; i < 8192; ++i) ASSERT_EQ(buffer[i], 0) << "buffer " << b << " byte " << i;
    follower.Take(buffer, 7680);
    EXPECT_EQ(headers[b].OptionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID, KSSTREAM_HEADER_OPTIONSF_TIMEVALID);
    EXPECT_GE(headers[b].PresentationTime.Time, previous);
    previous = headers[b].PresentationTime.Time;
  }
  EXPECT_LE(follower.WrongUnits(), kUnitsSpoiltByScheduling);
  EXPECT_LE(follower.Gaps(), kUnitsSpoiltByScheduling);
  EXPECT_LE(follower.AudioUnits(), 2u * headers.size());
  EXPECT_GT(follower.AudioUnits(), 0u);
  ClosePin(pin);
  CloseHandle(clock);
  CloseHandle(filter);
}

TEST_P(AudioCapture, EachStateStepTakesOrGivesBackTheSlotAndTheChannel) {
  HANDLE filter = OpenAudioFilter(L"hdaudio1");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  HANDLE pin = AudioPin(filter, KSSTATE_ACQUIRE);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 1u) << "ACQUIRE takes a slot";
  EXPECT_FALSE(rig_.AudioChannelRunning(0, 0)) << "capture starts at PAUSE";
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 0u) << "ACQUIRE -> STOP without streaming gives the slot back";

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
    EXPECT_TRUE(rig_.AudioChannelRunning(0, 0));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_RUN));
    ExpectTone(ReadBuffers(pin, 1920, 10), 0, 1,
               "round " + std::to_string(round) + ": a new slot is drained from its own first chunk");
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    EXPECT_FALSE(rig_.AudioChannelRunning(0, 0)) << "the last client's stop turns the channel off";
    EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 0u) << "the stop gives the slot back";
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
  }
  CloseHandle(pin);
  CloseHandle(filter);
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 0u);
}

TEST_P(AudioCapture, TwoFiltersOfAChannelKeepItRunningUntilTheLastStops) {
  const unsigned channel = LastInputChannel(GetParam());
  HANDLE first = OpenAudioFilter(LastInputFilter(GetParam()));
  HANDLE second = OpenAudioFilter(LastInputFilter(GetParam()));
  HANDLE firstPin = AudioPin(first, KSSTATE_RUN);
  HANDLE secondPin = AudioPin(second, KSSTATE_RUN);
  ASSERT_NE(firstPin, nullptr);
  ASSERT_NE(secondPin, nullptr);
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, channel), 2u);
  ASSERT_TRUE(ks_app::SetState(firstPin, KSSTATE_PAUSE));
  ASSERT_TRUE(ks_app::SetState(firstPin, KSSTATE_ACQUIRE));
  EXPECT_TRUE(rig_.AudioChannelRunning(0, channel)) << "the other filter still captures";
  ExpectTone(ReadBuffers(secondPin, 1920, 10), channel, 1, "the filter that goes on");
  ASSERT_TRUE(ks_app::SetState(secondPin, KSSTATE_PAUSE));
  ASSERT_TRUE(ks_app::SetState(secondPin, KSSTATE_ACQUIRE));
  EXPECT_FALSE(rig_.AudioChannelRunning(0, channel));
  ClosePin(firstPin);
  ClosePin(secondPin);
  CloseHandle(first);
  CloseHandle(second);
}

// A filter starts capturing while another filter of the same input is in the middle of stopping the channel (its
// stop handshake waits up to one audio half): the start waits for that stop and turns the channel on again, so the
// new filter hears the tone. The start comes at a different point of the stop in each round.
TEST_P(AudioCapture, AStartDuringAnotherFiltersStopOfTheChannelStillCaptures) {
  HANDLE filters[2] = {OpenAudioFilter(L"hdaudio1"), OpenAudioFilter(L"hdaudio1")};
  HANDLE pins[2] = {nullptr, nullptr};
  const KSDATAFORMAT_WAVEFORMATEX format = audio_test::WaveFormat(2, 48000, 16);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(filters[i], INVALID_HANDLE_VALUE);
    ASSERT_EQ(ks_app::CreatePin(filters[i], audio_test::kCapturePin, &format.DataFormat, &pins[i]), ERROR_SUCCESS);
  }
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pins[0], state));
  for (int round = 0; round < kStopRounds; ++round) {
    HANDLE stopping = pins[round % 2];
    HANDLE starting = pins[(round + 1) % 2];
    bool stopped = false;
    std::thread application([&] {
      stopped = ks_app::SetState(stopping, KSSTATE_PAUSE) && ks_app::SetState(stopping, KSSTATE_ACQUIRE);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 8));
    const bool started = ks_app::SetState(starting, KSSTATE_ACQUIRE) && ks_app::SetState(starting, KSSTATE_PAUSE);
    application.join();
    ASSERT_TRUE(stopped && started) << "round " << round;
    ASSERT_TRUE(rig_.AudioChannelRunning(0, 0)) << "round " << round << ": the channel is off for the new filter";
    ASSERT_TRUE(ks_app::SetState(starting, KSSTATE_RUN));
    ExpectTone(ReadBuffers(starting, 1920, 4), 0, 1, "round " + std::to_string(round));
    ASSERT_TRUE(ks_app::SetState(stopping, KSSTATE_STOP));
  }
  for (int i = 0; i < 2; ++i) {
    ClosePin(pins[i]);
    CloseHandle(filters[i]);
  }
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 0u);
  EXPECT_FALSE(rig_.AudioChannelRunning(0, 0));
}

TEST_P(AudioCapture, AsManyClientsAsSlotsShareAChannelAndOneMoreFindsNoSlot) {
  const unsigned clients = GetParam().family->clientsPerChannel;
  const unsigned lineIn = GetParam().family->lineInAudioChannel;
  std::vector<HANDLE> filters;
  std::vector<HANDLE> pins;
  for (unsigned i = 0; i < clients; ++i) {
    filters.push_back(OpenAudioFilter(L"linein1"));
    ASSERT_NE(filters.back(), INVALID_HANDLE_VALUE);
    pins.push_back(AudioPin(filters.back(), KSSTATE_RUN));
    ASSERT_NE(pins.back(), nullptr) << "client " << i;
  }
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, lineIn), clients);
  HANDLE extra = OpenAudioFilter(L"linein1");
  const KSDATAFORMAT_WAVEFORMATEX format = audio_test::WaveFormat(2, 48000, 16);
  HANDLE extraPin = nullptr;
  ASSERT_EQ(ks_app::CreatePin(extra, audio_test::kCapturePin, &format.DataFormat, &extraPin), ERROR_SUCCESS);
  EXPECT_FALSE(ks_app::SetState(extraPin, KSSTATE_ACQUIRE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
  CloseHandle(extraPin);
  CloseHandle(extra);

  for (HANDLE pin : {pins.front(), pins.back()}) ExpectTone(ReadBuffers(pin, 1920, 10), lineIn, 1, "a client of a full channel");
  for (HANDLE pin : pins) ClosePin(pin);
  for (HANDLE filter : filters) CloseHandle(filter);
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, lineIn), 0u);
  EXPECT_FALSE(rig_.AudioChannelRunning(0, lineIn));
}

// Capture stopped and started again while the 10 ms timer ticks and buffers are being read: every stop returns,
// and the stream that follows is still the tone.
TEST_P(AudioCapture, StopsWhileTheTimerTicksAlwaysEnd) {
  HANDLE filter = OpenAudioFilter(L"hdaudio1");
  HANDLE pin = AudioPin(filter, KSSTATE_RUN);
  ASSERT_NE(pin, nullptr);
  for (int round = 0; round < kStopRounds; ++round) {
    ks_app::Frame frame(1920, sizeof(KSSTREAM_HEADER));
    ASSERT_TRUE(frame.Read(pin) || GetLastError() == ERROR_IO_PENDING);
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE)) << "round " << round;
    DWORD used = 0;
    frame.Wait(pin, &used);  // completed, or cancelled by the step to ACQUIRE
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_PAUSE));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_RUN));
  }
  ExpectTone(ReadBuffers(pin, 1920, 10), 0, 1, "after the stops");
  ClosePin(pin);
  CloseHandle(filter);
  EXPECT_EQ(rig_.AllocatedAudioSlots(0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, AudioCapture, ::testing::ValuesIn(Boards()), test_boards::RowName{});

// Family 6's pins hand out whole blocks of their format and nothing else: each buffer comes back with the blocks the
// ring held, none empty and no silence after them, and together they are the input's tone sample for sample.
TEST(Family6Audio, BuffersCarryWholeBlocksOfTheInputsToneWithoutSilence) {
  CaptureRig rig({RigBoard{test_boards::kF6.id, 0, {}}});
  HANDLE filter = OpenAudioFilter(L"hdaudio8");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  HANDLE pin = AudioPin(filter, KSSTATE_RUN);
  ASSERT_NE(pin, nullptr);
  std::vector<KSSTREAM_HEADER> headers;
  std::vector<uint8_t> stream = ReadBuffers(pin, 8192, 40, 4, &headers);
  ASSERT_EQ(headers.size(), 40u);
  for (size_t b = 0; b < headers.size(); ++b) {
    EXPECT_GT(headers[b].DataUsed, 0u) << "buffer " << b;
    EXPECT_EQ(headers[b].DataUsed % 4, 0u) << "buffer " << b << ": whole stereo 16-bit blocks";
  }
  stream.resize(stream.size() / audio_test::kUnitBytes * audio_test::kUnitBytes);
  ToneFollower follower(7);
  follower.Take(stream.data(), stream.size());
  EXPECT_EQ(follower.SilentUnits(), 0u);
  ExpectTone(stream, 7, stream.size() / audio_test::kUnitBytes - kUnitsSpoiltByScheduling, "the input's tone");
  ClosePin(pin);
  CloseHandle(filter);
}

}  // namespace
