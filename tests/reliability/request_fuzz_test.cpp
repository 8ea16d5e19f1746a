// Random and malformed requests from the application side to every filter, capture pin and clock of a
// board: zero-length, short, misaligned and huge buffers, wrong sets (the clock and audio sets among them), items,
// flags and node ids, malformed pin formats and stream headers. Every request comes back with a status, none writes
// outside the buffers it was given, a refused one writes nothing at all, and afterwards every filter still streams. The seed is printed with every failure and replays the run when set in
// OSTREL_RELIABILITY_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuardByte = 0xA5;
constexpr ULONG kLargestReadBytes = 8u << 20;
// A pin creation costs what a whole capture client costs (its buffers): one for every 30 requests.
constexpr int kRequestsPerPinCreation = 30;
// {B3D810E2-290F-491D-B27C-732D8919BF54}: the driver's private set, as Tessel declares it.
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
// {45FFAAA0-6E1B-11D0-BCF2-444553540000}: the audio set of volume and mute nodes.
const GUID kAudioSet = {0x45FFAAA0, 0x6E1B, 0x11D0, {0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {720D4AC0-7533-11D0-A5D6-28DB04C10000}: the topology set of nodes and connections.
const GUID kTopologySet = {0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
const GUID kSets[] = {KSPROPSETID_Pin,        KSPROPSETID_General, KSPROPSETID_Connection,
                      KSPROPSETID_Stream,     KSPROPSETID_StreamInterface, PROPSETID_VIDCAP_VIDEOPROCAMP,
                      kCaptureSettingsSet,    KSPROPSETID_Clock,   kAudioSet,
                      kTopologySet,           KSCATEGORY_CAPTURE /* no such set */};
// Node requests carry their node id where pin requests carry the pin id.
const ULONG kFlags[] = {KSPROPERTY_TYPE_GET,
                        KSPROPERTY_TYPE_SET,
                        KSPROPERTY_TYPE_BASICSUPPORT,
                        KSPROPERTY_TYPE_DEFAULTVALUES,
                        KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET,
                        KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY,
                        KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY,
                        KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_TOPOLOGY,
                        0,
                        0xFFFFFFFF};
const size_t kLengths[] = {0, 1, 3, 4, 7, 8, 12, 16, 23, 24, 40, 52, 64, 88, 152, 256, 4096, 1u << 20};
const DWORD kCodes[] = {IOCTL_KS_PROPERTY, IOCTL_KS_PROPERTY, IOCTL_KS_PROPERTY, IOCTL_KS_PROPERTY,
                        IOCTL_KS_METHOD, IOCTL_KS_ENABLE_EVENT, IOCTL_KS_DISABLE_EVENT, IOCTL_KS_RESET_STATE, 0x2F0FFF};

template <class T, size_t N>
const T& Pick(std::mt19937_64& random, const T (&choices)[N]) {
  return choices[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

// `bytes` bytes at `misalign` bytes past an 8-byte boundary, with a guard area after them.
class GuardedBuffer {
 public:
  GuardedBuffer(size_t bytes, size_t misalign, std::mt19937_64& random)
      : storage_((misalign + bytes + kGuardBytes + 7) / 8), misalign_(misalign), bytes_(bytes) {
    uint8_t* data = Data();
    for (size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
      const uint64_t word = random();
      std::memcpy(data + i, &word, std::min(sizeof word, bytes - i));
    }
    std::memset(data + bytes, kGuardByte, kGuardBytes);
  }
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(storage_.data()) + misalign_; }
  bool GuardIntact() {
    const uint8_t* guard = Data() + bytes_;
    return std::all_of(guard, guard + kGuardBytes, [](uint8_t b) { return b == kGuardByte; });
  }

 private:
  std::vector<uint64_t> storage_;
  size_t misalign_;
  size_t bytes_;
};

// One random property-shaped request to `object`: true when it came back with a status and wrote only inside
// its output buffer.
::testing::AssertionResult SendRandomRequest(HANDLE object, std::mt19937_64& random) {
  const size_t inBytes = Pick(random, kLengths) % 65537;
  const size_t outBytes = Pick(random, kLengths);
  GuardedBuffer in(std::max<size_t>(inBytes, sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM)), random() % 8, random);
  GuardedBuffer out(outBytes, random() % 8, random);
  const std::vector<uint8_t> sent(out.Data(), out.Data() + outBytes);
  // Mostly a plausible property header, so that requests reach the handlers; the rest stays random.
  if (random() % 4 != 0) {
    KSP_PIN property;
    std::memcpy(&property, in.Data(), sizeof property);
    property.Property.Set = Pick(random, kSets);
    property.Property.Id = random() % 2 == 0 ? static_cast<ULONG>(random() % 24) : static_cast<ULONG>(random());
    property.Property.Flags = Pick(random, kFlags);
    property.PinId = random() % 2 == 0 ? static_cast<ULONG>(random() % 4) : static_cast<ULONG>(random());
    std::memcpy(in.Data(), &property, sizeof property);  // the buffer may be misaligned on purpose
  }
  const DWORD code = Pick(random, kCodes);
  DWORD returned = 0xDEAD;
  SetLastError(0);
  const BOOL succeeded = DeviceIoControl(object, code, inBytes != 0 ? in.Data() : nullptr, static_cast<DWORD>(inBytes),
                                         outBytes != 0 ? out.Data() : nullptr, static_cast<DWORD>(outBytes), &returned,
                                         nullptr);
  const std::string request = "ioctl " + std::to_string(code) + ", " + std::to_string(inBytes) + " bytes in, " +
                              std::to_string(outBytes) + " bytes out";
  if (!succeeded && GetLastError() == 0) return ::testing::AssertionFailure() << request << ": failed without a status";
  if (succeeded && returned > outBytes) return ::testing::AssertionFailure() << request << ": returned " << returned;
  if (!out.GuardIntact()) return ::testing::AssertionFailure() << request << ": wrote past the output buffer";
  // A refused request, a size query among them, leaves the whole buffer as it was; an answer only its own bytes.
  const size_t answered = succeeded ? std::min<size_t>(returned, outBytes) : 0;
  if (!std::equal(sent.begin() + static_cast<long>(answered), sent.end(), out.Data() + answered))
    return ::testing::AssertionFailure() << request << ": " << (succeeded ? "wrote past its answer" : "failed, but wrote");
  if (!in.GuardIntact()) return ::testing::AssertionFailure() << request << ": wrote past the input buffer";
  return ::testing::AssertionSuccess();
}

// The pin's own format with a few of its bytes changed and its length perhaps cut, sent as a pin creation. A pin
// that the driver accepts is run and read from, then closed. True when every call came back with a status.
::testing::AssertionResult CreateMalformedPin(HANDLE filter, ULONG pinId, const std::vector<uint64_t>& format,
                                              std::mt19937_64& random) {
  const auto* original = reinterpret_cast<const KSDATAFORMAT*>(format.data());
  std::vector<uint64_t> mutated(format.size() + 16, 0);
  std::memcpy(mutated.data(), format.data(), original->FormatSize);
  auto* bytes = reinterpret_cast<uint8_t*>(mutated.data());
  for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
    const size_t at = random() % original->FormatSize;
    bytes[at] = random() % 3 == 0 ? 0 : random() % 3 == 0 ? 0xFF : static_cast<uint8_t>(random());
  }
  auto* header = reinterpret_cast<KSDATAFORMAT*>(mutated.data());
  // The length the request claims stays within what was allocated: an application cannot claim more memory than it
  // has without the I/O manager refusing the request before any driver sees it.
  header->FormatSize = random() % 4 == 0 ? static_cast<ULONG>(random() % (original->FormatSize + 1))
                                         : original->FormatSize;
  if (header->FormatSize < sizeof(KSDATAFORMAT)) header->FormatSize = sizeof(KSDATAFORMAT);
  const ULONG pin = random() % 8 == 0 ? static_cast<ULONG>(random() % 5) : pinId;
  HANDLE created = nullptr;
  const DWORD status = ks_app::CreatePin(filter, pin, header, &created);
  if (status != 0) return ::testing::AssertionSuccess();  // refused, with its status
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN})
    if (!ks_app::SetState(created, state) && GetLastError() == 0)
      return ::testing::AssertionFailure() << "state " << state << " failed without a status";
  ks_app::Frame frame(std::min(ReadBytesOf(*header), kLargestReadBytes));
  frame.Read(created);
  CloseHandle(created);
  if (WaitForSingleObject(frame.Overlapped().hEvent, 30000) != WAIT_OBJECT_0)
    return ::testing::AssertionFailure() << "a read on a pin with a malformed format did not come back at its close";
  return ::testing::AssertionSuccess();
}

// Reads with malformed stream headers on a running pin: each comes back with a status, at the latest when the pin
// closes.
::testing::AssertionResult ReadWithMalformedHeaders(HANDLE filter, ULONG pinId, std::mt19937_64& random, int reads) {
  std::vector<uint64_t> format = IntersectRange(filter, pinId, FirstDataRange(filter, pinId));
  if (format.empty()) return ::testing::AssertionFailure() << "no format for pin " << pinId;
  HANDLE pin = nullptr;
  if (ks_app::CreatePin(filter, pinId, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin) != 0)
    return ::testing::AssertionFailure() << "pin " << pinId << " cannot be created";
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ks_app::SetState(pin, state);
  const ULONG frameBytes = ReadBytesOf(*reinterpret_cast<KSDATAFORMAT*>(format.data()));
  const ULONG headerSizes[] = {0, 8, sizeof(KSSTREAM_HEADER), 60, 64, 127, 128, 136, 4096};
  std::vector<std::unique_ptr<ks_app::Frame>> frames;
  for (int i = 0; i < reads; ++i) {
    const ULONG extents[] = {0, 1, frameBytes / 2, frameBytes - 1, frameBytes};
    // Room for the largest header; the request claims only the header's Size.
    auto frame = std::make_unique<ks_app::Frame>(frameBytes, 4096);
    frame->Header().Size = Pick(random, headerSizes);
    frame->Header().FrameExtent = Pick(random, extents);
    frame->Read(pin);
    frames.push_back(std::move(frame));
  }
  CloseHandle(pin);
  for (auto& frame : frames)
    if (WaitForSingleObject(frame->Overlapped().hEvent, 30000) != WAIT_OBJECT_0)
      return ::testing::AssertionFailure() << "a read with a malformed header did not come back at the pin's close";
  return ::testing::AssertionSuccess();
}

// `requests` random requests to `object`, shared among `threads` threads that send at once, each with a generator
// seeded from `random`: empty when every request came back as it should, else the first that did not.
std::string SendFromThreads(HANDLE object, std::mt19937_64& random, int requests, int threads) {
  std::mutex lock;
  std::string first;
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t) {
    senders.emplace_back([&, seed = random(), t] {
      std::mt19937_64 own(seed);
      for (int i = t; i < requests; i += threads) {
        ::testing::AssertionResult result = SendRandomRequest(object, own);
        if (result) continue;
        std::lock_guard<std::mutex> guard(lock);
        if (first.empty()) first = "thread " + std::to_string(t) + ", request " + std::to_string(i) + ": " + result.message();
        return;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  return first;
}

constexpr int kSendingThreads = 4;

// Long: it runs on one board of each family.
class RequestFuzz : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(RequestFuzz, EveryMalformedRequestGetsAStatusAndCorruptsNothing) {
  const uint64_t seed = ScenarioSeed();
  const std::string replay = "OSTREL_RELIABILITY_SEED=" + std::to_string(seed);
  std::printf("request fuzzing: %s\n", replay.c_str());
  SCOPED_TRACE(replay);
  StepWatchdog watchdog("malformed requests to every filter and pin", replay);
  std::mt19937_64 random(seed);
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputOf(GetParam()));
  ASSERT_TRUE(rig.Start(board));

  DeviceStreams streams(rig.DevInst(board));
  StreamEveryFilter(rig, board, GetParam(), streams, watchdog, 0);
  const int requests = kRepetitions.requestsPerObject;
  for (const ks_app::Interface& found : ks_app::Interfaces(KSCATEGORY_CAPTURE)) {
    if (found.devInst != rig.DevInst(board)) continue;
    HANDLE filter = ks_app::OpenFilter(found.path);
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    watchdog.Step("requests to a filter");
    for (int i = 0; i < requests; ++i) ASSERT_TRUE(SendRandomRequest(filter, random)) << "request " << i;
    watchdog.Step("requests to a filter from several threads at once");
    ASSERT_EQ(SendFromThreads(filter, random, requests / 2, kSendingThreads), "");
    HANDLE clock = nullptr;
    KSCLOCK_CREATE create{0};
    ASSERT_EQ(KsCreateClock(filter, &create, &clock), static_cast<DWORD>(ERROR_SUCCESS));
    watchdog.Step("requests to a clock");
    for (int i = 0; i < requests / 4; ++i) ASSERT_TRUE(SendRandomRequest(clock, random)) << "request " << i;
    CloseHandle(clock);
    for (ULONG pinId : CapturePins(filter)) {
      std::vector<uint64_t> format = IntersectRange(filter, pinId, FirstDataRange(filter, pinId));
      ASSERT_FALSE(format.empty());
      watchdog.Step("pin creations with malformed formats");
      for (int i = 0; i < requests / kRequestsPerPinCreation; ++i) ASSERT_TRUE(CreateMalformedPin(filter, pinId, format, random)) << i;
      watchdog.Step("reads with malformed stream headers");
      ASSERT_TRUE(ReadWithMalformedHeaders(filter, pinId, random, 8));

      HANDLE pin = nullptr;
      ASSERT_EQ(ks_app::CreatePin(filter, pinId, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin), 0u);
      watchdog.Step("requests to a pin");
      for (int i = 0; i < requests; ++i) ASSERT_TRUE(SendRandomRequest(pin, random)) << "request " << i;
      // Random states among them: the pin runs, pauses and stops under the threads' feet.
      for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ks_app::SetState(pin, state);
      watchdog.Step("requests to a running pin from several threads at once");
      ASSERT_EQ(SendFromThreads(pin, random, requests / 2, kSendingThreads), "");
      for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}) ks_app::SetState(pin, state);
      CloseHandle(pin);
    }
    CloseHandle(filter);
  }
  // What the requests did to the driver's state shows in the streams that ran through them.
  watchdog.Step("every filter still streams");
  EXPECT_EQ(streams.AwaitData(kStreamDeadline), "");
  ExpectEveryInputTaken(rig, board, GetParam(), watchdog);
  streams.Close();
}

INSTANTIATE_TEST_SUITE_P(Boards, RequestFuzz, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});

}  // namespace
