// Pin creations from the application side on a board's video and audio filters, each with the status it
// must come back with: formats whose fields disagree (image size, width x height, bit depth and subtype, frame
// interval, format header), pins a filter lacks, too many instances of a pin and too many clients of a channel, and
// format changes of a pin. A refused creation leaves the pool as it found it.
#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/reliability/request_fixture.h"
#include "tests/support/pool_probe.h"

namespace {

using namespace reliability;
using test_rig::Describe;
using test_rig::OutstandingPool;
using test_rig::PoolInUse;

struct CreationCase {
  const char* name;
  Target filter;
  void (*change)(PinRequest&, HANDLE filter);
  DWORD createError;
  DWORD acquireError;  // of the step to ACQUIRE, when the pin was created
  bool otherGeometry = false;  // the range's geometry changed: a family with strict formats answers ERROR_NO_MATCH
};

void Intact(PinRequest&, HANDLE) {}

const CreationCase kCreationCases[] = {
    {"the intersection's format", Target::kVideoFilter, Intact, ERROR_SUCCESS, ERROR_SUCCESS},
    {"image size one byte short", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage -= 1; },
     ERROR_INVALID_PARAMETER, 0},
    {"image size 0", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage = 0; },
     ERROR_INVALID_PARAMETER, 0},
    {"image size larger than the frame", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage = kYuy2Image + 4096; }, ERROR_SUCCESS, ERROR_SUCCESS},
    {"32-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 32; },
     ERROR_INVALID_PARAMETER, 0},
    {"8-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 8; },
     ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
    {"0-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 0; },
     ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
    {"NV12 compression under the YUY2 subtype", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biCompression = kFourccNv12; }, ERROR_NO_MATCH, 0},
    {"24-bit pixels under the RGB32 subtype", Target::kVideoFilter,
     [](PinRequest& r, HANDLE filter) {
       UseRgb32Range(r, filter);
       r.Bitmap().biBitCount = 24;
     },
     ERROR_INVALID_PARAMETER, 0},  // the RGB32 image size is more than any 24-bit frame of that size can need
    {"width x height past 32 bits", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biWidth = r.Bitmap().biHeight = 65536; }, ERROR_NO_MATCH, 0},
    {"negative width", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biWidth = -kWidth; }, ERROR_NO_MATCH, 0},
    {"height of the most negative LONG", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biHeight = std::numeric_limits<LONG>::min(); },
     ERROR_NO_MATCH, 0},
    {"top-down YUY2", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biHeight = -kHeight; },
     ERROR_INVALID_PARAMETER, 0, true},
    {"frame interval 0", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = 0; },
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval -1", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = -1; },
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval 1", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = 1; },
     ERROR_SUCCESS, ERROR_SUCCESS},
    {"specifier of no format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().Specifier = KSDATAFORMAT_SPECIFIER_NONE; }, ERROR_NO_MATCH, 0},
    {"audio major format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().MajorFormat = KSDATAFORMAT_TYPE_AUDIO; }, ERROR_NO_MATCH, 0},
    {"subtype of no range", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().SubFormat = KSDATAFORMAT_SUBTYPE_PCM; }, ERROR_NO_MATCH, 0},
    {"format header without its video info", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = sizeof(KSDATAFORMAT); }, ERROR_NO_MATCH, 0},
    {"format shorter than its header", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = sizeof(KSDATAFORMAT) - 8; }, ERROR_INVALID_PARAMETER, 0},
    {"bitmap header size past the format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biSize = 0x7FFFFFFF; }, ERROR_INVALID_PARAMETER, 0},
    {"bitmap header of 39 bytes", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSize = 39; },
     ERROR_INVALID_PARAMETER, 0},
    {"a pin the filter lacks", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 2; },
     ERROR_INVALID_PARAMETER, 0},
    {"pin id 0xFFFFFFFF", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 0xFFFFFFFF; },
     ERROR_INVALID_PARAMETER, 0},
    {"an interface the pin lacks", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().Interface.Id = 1; },
     ERROR_NO_MATCH, 0},
    {"a medium the pin lacks", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Connect().Medium.Set = KSPROPSETID_Pin; }, ERROR_NO_MATCH, 0},
    {"a connection to another pin", Target::kVideoFilter,
     [](PinRequest& r, HANDLE filter) { r.Connect().PinToHandle = filter; }, ERROR_NOT_SUPPORTED, 0},
    {"the audio intersection's format", Target::kAudioFilter, Intact, ERROR_SUCCESS, ERROR_SUCCESS},
    {"one channel", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().nChannels = 1; }, ERROR_NO_MATCH, 0},
    {"44.1 kHz", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().nSamplesPerSec = 44100; }, ERROR_NO_MATCH, 0},
    {"8 bits", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().wBitsPerSample = 8; }, ERROR_NO_MATCH, 0},
    {"floating-point tag", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().wFormatTag = 3; }, ERROR_NO_MATCH, 0},
    {"wave format one byte short", Target::kAudioFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = kAudioFormatBytes - 1; }, ERROR_NO_MATCH, 0},
    {"video format on the audio pin", Target::kAudioFilter,
     [](PinRequest& r, HANDLE) { r.Format().MajorFormat = KSDATAFORMAT_TYPE_VIDEO; }, ERROR_NO_MATCH, 0},
    {"the bridge pin", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 1; },
     ERROR_INVALID_FUNCTION, 0},
};

TEST_P(RequestStatus, PinCreationsWithFormatsWhoseFieldsDisagree) {
  const PoolInUse before = OutstandingPool();
  for (const CreationCase& c : kCreationCases) {
    SCOPED_TRACE(c.name);
    const HANDLE filter = Filter(c.filter);
    PinRequest request = RequestFor(Format(c.filter));
    c.change(request, filter);
    HANDLE pin = nullptr;
    const DWORD created = CreateFrom(filter, request, &pin);
    EXPECT_EQ(created, c.otherGeometry && GetParam().family->strictFormats ? DWORD{ERROR_NO_MATCH} : c.createError);
    if (created == ERROR_SUCCESS) {
      SetLastError(ERROR_SUCCESS);
      const DWORD acquired = ks_app::SetState(pin, KSSTATE_ACQUIRE) ? DWORD{ERROR_SUCCESS} : GetLastError();
      EXPECT_EQ(acquired, c.acquireError) << "at ACQUIRE";
      EXPECT_EQ(ks_app::GetState(pin), acquired == ERROR_SUCCESS ? KSSTATE_ACQUIRE : KSSTATE_STOP);
      CloseHandle(pin);
    } else {
      EXPECT_EQ(pin, nullptr);
    }
    // Whatever was refused or closed, nothing it allocated stays behind.
    EXPECT_EQ(OutstandingPool(), before) << Describe(OutstandingPool()) << " against " << Describe(before);
  }
}

// A 2 GiB image size holds a 640x480 frame, but no pin may allocate it.
TEST_P(RequestStatus, APinWithAnImageSizeOfTwoGibibytesIsRefused) {
  PinRequest request = RequestFor(Format(Target::kVideoFilter));
  request.Bitmap().biSizeImage = 0x7FFFFFFF;
  HANDLE pin = nullptr;
  EXPECT_EQ(CreateFrom(video_, request, &pin), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  if (pin != nullptr) CloseHandle(pin);
}

TEST_P(RequestStatus, MorePinsThanAFactoryAllowsAreRefused) {
  for (Target target : {Target::kVideoFilter, Target::kAudioFilter}) {
    SCOPED_TRACE(target == Target::kAudioFilter ? "audio" : "video");
    HANDLE first = CreateCapturePin(target);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(ks_app::SetState(first, KSSTATE_ACQUIRE));
    const PoolInUse before = OutstandingPool();
    HANDLE second = nullptr;
    EXPECT_EQ(ks_app::CreatePin(Filter(target), 0, Format(target), &second), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(OutstandingPool(), before);
    KSPIN_CINSTANCES instances{};
    DWORD returned = 0;
    ASSERT_TRUE(ks_app::PinProperty(Filter(target), 0, KSPROPERTY_PIN_CINSTANCES, &instances, sizeof instances, &returned));
    EXPECT_EQ(instances.PossibleCount, 1u);
    EXPECT_EQ(instances.CurrentCount, 1u);
    // The refusal took nothing from the first pin, and its close frees the place.
    EXPECT_EQ(ks_app::GetState(first), KSSTATE_ACQUIRE);
    CloseHandle(first);
    HANDLE again = CreateCapturePin(target);
    EXPECT_NE(again, nullptr);
    if (again != nullptr) CloseHandle(again);
  }
}

// Clients of one channel, each on a filter handle of its own: the handles, their pins, and how each pin's step to
// ACQUIRE came back.
class ChannelClients {
 public:
  ChannelClients(uint32_t devInst, const GUID& category, const wchar_t* reference, const KSDATAFORMAT* format,
                 const std::vector<ULONG>& pinIds, int filters) {
    for (int f = 0; f < filters; ++f) {
      filters_.push_back(OpenFilterOf(devInst, category, reference));
      for (ULONG pinId : pinIds) {
        HANDLE pin = nullptr;
        ks_app::CreatePin(filters_.back(), pinId, format, &pin);
        pins_.push_back(pin);
      }
    }
  }
  ~ChannelClients() {
    for (HANDLE pin : pins_)
      if (pin != nullptr) CloseHandle(pin);
    for (HANDLE filter : filters_)
      if (filter != INVALID_HANDLE_VALUE) CloseHandle(filter);
  }
  size_t Pins() const { return pins_.size(); }
  HANDLE Pin(size_t i) const { return pins_[i]; }
  DWORD Acquire(size_t i) {
    SetLastError(ERROR_SUCCESS);
    return ks_app::SetState(pins_[i], KSSTATE_ACQUIRE) ? DWORD{ERROR_SUCCESS} : GetLastError();
  }
  void Close(size_t i) {
    CloseHandle(pins_[i]);
    pins_[i] = nullptr;
  }

 private:
  std::vector<HANDLE> filters_;
  std::vector<HANDLE> pins_;
};

// As many clients of a channel as it has client slots get them; one more is refused until one of them closes. Clients
// whose ACQUIRE failed, or that went back to STOP without streaming, first take and give back the slots many times:
// none may stay taken.
TEST_P(RequestStatus, OneClientMoreThanAChannelHasSlotsIsRefusedUntilOneCloses) {
  const size_t clientSlots = GetParam().family->clientsPerChannel;  // per channel, for video and for audio
  struct Channel {
    const char* name;
    const GUID* category;
    const wchar_t* reference;
    Target target;
    std::vector<ULONG> pinIds;  // pins per filter handle
  };
  const std::vector<ULONG> videoPinIds =
      GetParam().family->videoPins < 2 ? std::vector<ULONG>{0} : std::vector<ULONG>{0, 1};
  for (const Channel& channel : {Channel{"video", &KSCATEGORY_VIDEO, L"hdvideo1", Target::kVideoFilter, videoPinIds},
                                 Channel{"audio", &KSCATEGORY_AUDIO, L"hdaudio1", Target::kAudioFilter, {0}}}) {
    SCOPED_TRACE(channel.name);
    {
      // A client that takes its slot and gives it back without streaming, many times over.
      ChannelClients cycling(rig_.DevInst(board_), *channel.category, channel.reference, Format(channel.target), {0}, 1);
      for (size_t cycle = 0; cycle <= clientSlots; ++cycle) {
        ASSERT_EQ(cycling.Acquire(0), static_cast<DWORD>(ERROR_SUCCESS)) << "cycle " << cycle;
        ASSERT_TRUE(ks_app::SetState(cycling.Pin(0), KSSTATE_STOP));
      }
    }
    if (channel.target == Target::kVideoFilter) {
      // A client whose ACQUIRE fails (a format with 8-bit pixels under the YUY2 subtype), many times over.
      PinRequest request = RequestFor(Format(channel.target));
      request.Bitmap().biBitCount = 8;
      HANDLE failing = nullptr;
      ASSERT_EQ(CreateFrom(video_, request, &failing), static_cast<DWORD>(ERROR_SUCCESS));
      for (size_t attempt = 0; attempt <= clientSlots; ++attempt)
        ASSERT_FALSE(ks_app::SetState(failing, KSSTATE_ACQUIRE)) << "attempt " << attempt;
      CloseHandle(failing);
    }
    const size_t filters = (clientSlots + channel.pinIds.size()) / channel.pinIds.size();
    ChannelClients clients(rig_.DevInst(board_), *channel.category, channel.reference, Format(channel.target),
                           channel.pinIds, static_cast<int>(filters));
    ASSERT_GT(clients.Pins(), clientSlots);
    for (size_t i = 0; i < clientSlots; ++i) {
      ASSERT_NE(clients.Pin(i), nullptr) << "client " << i;
      EXPECT_EQ(clients.Acquire(i), static_cast<DWORD>(ERROR_SUCCESS)) << "client " << i;
    }
    const PoolInUse before = OutstandingPool();
    EXPECT_EQ(clients.Acquire(clientSlots), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
    EXPECT_EQ(ks_app::GetState(clients.Pin(clientSlots)), KSSTATE_STOP);
    EXPECT_EQ(OutstandingPool(), before) << Describe(OutstandingPool()) << " against " << Describe(before);
    clients.Close(3);
    EXPECT_EQ(clients.Acquire(clientSlots), static_cast<DWORD>(ERROR_SUCCESS));
  }
}

// KSPROPERTY_CONNECTION_DATAFORMAT set on a video pin: a new format is taken in STOP only, a refused one leaves the
// pin's format as it was, and the pin then delivers frames of the format it holds.
TEST_P(RequestStatus, FormatChangesTakeEffectInStopOnly) {
  const std::vector<uint64_t> rgb24 = IntersectRange(video_, 0, VideoRangeOf(video_, 0, 24, 0, kWidth, kHeight));
  ASSERT_FALSE(rgb24.empty());
  const auto* rgbFormat = reinterpret_cast<const KSDATAFORMAT*>(rgb24.data());
  const ULONG rgbImage = reinterpret_cast<const KS_VIDEOINFOHEADER*>(rgbFormat + 1)->bmiHeader.biSizeImage;
  struct ChangeCase {
    const char* name;
    KSSTATE state;
    void (*change)(KSDATAFORMAT& format);
    ULONG valueBytes;  // 0: the format's own size
    DWORD error;
  };
  const ChangeCase cases[] = {
      {"in ACQUIRE", KSSTATE_ACQUIRE, [](KSDATAFORMAT&) {}, 0, ERROR_BAD_COMMAND},
      {"in RUN", KSSTATE_RUN, [](KSDATAFORMAT&) {}, 0, ERROR_BAD_COMMAND},
      {"image size one byte short", KSSTATE_STOP,
       [](KSDATAFORMAT& f) { reinterpret_cast<KS_VIDEOINFOHEADER*>(&f + 1)->bmiHeader.biSizeImage -= 1; }, 0,
       ERROR_INVALID_PARAMETER},
      {"a size no range has", KSSTATE_STOP,
       [](KSDATAFORMAT& f) { reinterpret_cast<KS_VIDEOINFOHEADER*>(&f + 1)->bmiHeader.biWidth = 642; }, 0, ERROR_NO_MATCH},
      {"a format longer than the value", KSSTATE_STOP, [](KSDATAFORMAT&) {}, sizeof(KSDATAFORMAT) + 8,
       ERROR_INVALID_PARAMETER},
      {"a format shorter than its header", KSSTATE_STOP, [](KSDATAFORMAT& f) { f.FormatSize = 32; }, 0,
       ERROR_INVALID_PARAMETER},
      {"RGB24 of the same size", KSSTATE_STOP, [](KSDATAFORMAT&) {}, 0, ERROR_SUCCESS},
  };
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  std::vector<uint64_t> held = videoFormat_;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
      if (state > c.state) break;
      ASSERT_TRUE(ks_app::SetState(pin, state));
    }
    std::vector<uint64_t> format = rgb24;
    c.change(*reinterpret_cast<KSDATAFORMAT*>(format.data()));
    KSPROPERTY property = Identifier(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, kSet);
    DWORD returned = 0;
    SetLastError(ERROR_SUCCESS);
    const ULONG valueBytes = c.valueBytes != 0 ? c.valueBytes : rgbFormat->FormatSize;
    const BOOL ok = DeviceIoControl(pin, IOCTL_KS_PROPERTY, &property, sizeof property, format.data(), valueBytes,
                                    &returned, nullptr);
    EXPECT_EQ(ok ? DWORD{ERROR_SUCCESS} : GetLastError(), c.error);
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
    if (ok) held = rgb24;
    PatternBuffer current(4096);
    property.Flags = kGet;
    const Reply reply = SendProperty(pin, &property, sizeof property, current);
    const ULONG heldBytes = reinterpret_cast<const KSDATAFORMAT*>(held.data())->FormatSize;
    ASSERT_TRUE(AnsweredWith(reply, ERROR_SUCCESS, heldBytes, current));
    EXPECT_EQ(std::memcmp(current.Data(), held.data(), heldBytes), 0) << "the pin's format";
  }
  // The pin delivers the format it took.
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  HeaderList list({kVideoHeaderSize}, rgbImage);
  list.Read(pin);
  EXPECT_EQ(list.Wait(pin).error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(list.Header(0).DataUsed, rgbImage);
  CloseHandle(pin);
}

INSTANTIATE_TEST_SUITE_P(Boards, RequestStatus, ::testing::ValuesIn(test_boards::kRepresentativeAudioBoards),
                         test_boards::RowName{});

}  // namespace
