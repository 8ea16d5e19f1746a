// The request-status scenarios' board: one with a video input and a line input (each input 640x480), its video
// filter and first audio filter open, the formats their intersections give (YUY2 640x480, 48 kHz PCM), pin creation
// requests and stream header lists.
#pragma once

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/reliability/request_checks.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace reliability {

// {B3D810E2-290F-491D-B27C-732D8919BF54}: the driver's private set, as Tessel declares it.
inline const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
constexpr ULONG kGet = KSPROPERTY_TYPE_GET;
constexpr ULONG kSet = KSPROPERTY_TYPE_SET;
// Every input of the board, and the formats the tests ask for.
constexpr LONG kWidth = 640;
constexpr LONG kHeight = 480;
constexpr ULONG kYuy2Image = kWidth * kHeight * 2;
constexpr ULONG kVideoHeaderSize = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);  // what the video pins ask for
constexpr ULONG kAudioUnit = 960;  // 5 ms of 48 kHz stereo 16-bit PCM
constexpr ULONG kVideoFormatBytes = sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER);  // 152
constexpr ULONG kAudioFormatBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);                  // 82

inline KSIDENTIFIER Identifier(const GUID& set, ULONG id, ULONG flags = 0) {
  KSIDENTIFIER identifier{};
  identifier.Set = set;
  identifier.Id = id;
  identifier.Flags = flags;
  return identifier;
}

enum class Target { kVideoFilter, kVideoPin, kAudioFilter, kAudioPin, kClock };

// One board with a video input and a line input, its video filter and first audio filter open. The board is the
// parameter: the suites instantiate it on one board of each family whose inputs have audio
// (test_boards::kRepresentativeAudioBoards).
class RequestStatus : public ::testing::TestWithParam<test_boards::BoardRow> {
 protected:
  void SetUp() override {
    board_ = rig_.Plug(EveryInputAt(GetParam().id, kWidth, kHeight));
    ASSERT_TRUE(rig_.Start(board_));
    video_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_VIDEO, L"hdvideo1");
    audio_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_AUDIO, L"hdaudio1");
    ASSERT_NE(video_, INVALID_HANDLE_VALUE);
    ASSERT_NE(audio_, INVALID_HANDLE_VALUE);
    videoFormat_ = IntersectRange(video_, 0, VideoRangeOf(video_, 0, 16, kFourccYuy2, kWidth, kHeight));
    audioFormat_ = IntersectRange(audio_, 0, FirstDataRange(audio_, 0));
    ASSERT_FALSE(videoFormat_.empty());
    ASSERT_FALSE(audioFormat_.empty());
  }
  void TearDown() override {
    for (HANDLE handle : {video_, audio_})
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }

  HANDLE Filter(Target target) const {
    return target == Target::kAudioFilter || target == Target::kAudioPin ? audio_ : video_;
  }
  const KSDATAFORMAT* Format(Target target) const {
    return reinterpret_cast<const KSDATAFORMAT*>((Filter(target) == audio_ ? audioFormat_ : videoFormat_).data());
  }
  // A capture pin of the target's filter in STOP; nullptr when it could not be created.
  HANDLE CreateCapturePin(Target target) const {
    HANDLE pin = nullptr;
    return ks_app::CreatePin(Filter(target), 0, Format(target), &pin) == ERROR_SUCCESS ? pin : nullptr;
  }

  test_rig::CaptureRig rig_;
  int board_ = 0;
  HANDLE video_ = INVALID_HANDLE_VALUE;
  HANDLE audio_ = INVALID_HANDLE_VALUE;
  std::vector<uint64_t> videoFormat_;
  std::vector<uint64_t> audioFormat_;
};

// A pin creation request: the connection and the format after it.
struct PinRequest {
  std::vector<uint64_t> storage = std::vector<uint64_t>(128);

  KSPIN_CONNECT& Connect() { return *reinterpret_cast<KSPIN_CONNECT*>(storage.data()); }
  KSDATAFORMAT& Format() { return *reinterpret_cast<KSDATAFORMAT*>(&Connect() + 1); }
  KS_VIDEOINFOHEADER& Video() { return *reinterpret_cast<KS_VIDEOINFOHEADER*>(&Format() + 1); }
  KS_BITMAPINFOHEADER& Bitmap() { return Video().bmiHeader; }
  WAVEFORMATEX& Wave() { return reinterpret_cast<KSDATAFORMAT_WAVEFORMATEX&>(Format()).WaveFormatEx; }
};

// Creates a pin from `request`: the Win32 error, and the pin in *pin on success.
inline DWORD CreateFrom(HANDLE filter, PinRequest& request, HANDLE* pin) {
  *pin = nullptr;
  return KsCreatePin(filter, &request.Connect(), GENERIC_READ, pin);
}

inline PinRequest RequestFor(const KSDATAFORMAT* format) {
  PinRequest request;
  request.Connect().Interface = Identifier(KSINTERFACESETID_Standard, KSINTERFACE_STANDARD_STREAMING);
  request.Connect().Medium = Identifier(KSMEDIUMSETID_Standard, KSMEDIUM_TYPE_ANYINSTANCE);
  request.Connect().Priority = KSPRIORITY{KSPRIORITY_NORMAL, 1};
  std::memcpy(&request.Format(), format, format->FormatSize);
  return request;
}

// The 640x480 RGB32 range's subtype and size, for formats that take them over.
inline void UseRgb32Range(PinRequest& r, HANDLE filter) {
  const std::vector<uint64_t> range = IntersectRange(filter, 0, VideoRangeOf(filter, 0, 32, 0, kWidth, kHeight));
  std::memcpy(&r.Format(), range.data(), kVideoFormatBytes);
}


// A list of stream headers, each followed by nothing (the frames live apart), and the frames they point at. Every
// byte the request does not claim holds the pattern, so that a write outside it shows.
class HeaderList {
 public:
  HeaderList(const std::vector<ULONG>& headerSizes, ULONG frameBytes) : headers_(4096) {
    ULONG offset = 0;
    for (ULONG size : headerSizes) {
      frames_.push_back(std::make_unique<PatternBuffer>(frameBytes));
      auto* header = reinterpret_cast<KSSTREAM_HEADER*>(headers_.Data() + offset);
      std::memset(header, 0, std::min<ULONG>(size, sizeof(KSSTREAM_HEADER)));
      header->Size = size;
      header->FrameExtent = frameBytes;
      header->Data = frames_.back()->Data();
      offsets_.push_back(offset);
      offset += size;
    }
    length_ = offset;
    std::memcpy(sent_.data(), headers_.Data(), sent_.size());
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~HeaderList() { CloseHandle(event_); }

  KSSTREAM_HEADER& Header(size_t i) { return *reinterpret_cast<KSSTREAM_HEADER*>(headers_.Data() + offsets_[i]); }
  PatternBuffer& Frame(size_t i) { return *frames_[i]; }
  size_t Count() const { return offsets_.size(); }
  void SetLength(ULONG length) { length_ = length; }

  // IOCTL_KS_READ_STREAM, overlapped: ERROR_IO_PENDING while it waits, else how it ended.
  DWORD Read(HANDLE pin) {
    std::memcpy(sent_.data(), headers_.Data(), sent_.size());
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    SetLastError(ERROR_SUCCESS);
    return DeviceIoControl(pin, IOCTL_KS_READ_STREAM, nullptr, 0, length_ != 0 ? headers_.Data() : nullptr, length_,
                           nullptr, &overlapped_)
               ? DWORD{ERROR_SUCCESS}
               : GetLastError();
  }
  // Waits for the read to come back: its error and bytes returned.
  Reply Wait(HANDLE pin) {
    if (WaitForSingleObject(event_, 30000) != WAIT_OBJECT_0) return Reply{WAIT_TIMEOUT, 0};
    DWORD bytes = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = GetOverlappedResult(pin, &overlapped_, &bytes, FALSE);
    return Reply{ok ? DWORD{ERROR_SUCCESS} : GetLastError(), bytes};
  }
  // Nothing was written: the headers are as sent and every frame still holds the pattern.
  bool Untouched() {
    if (std::memcmp(sent_.data(), headers_.Data(), sent_.size()) != 0 || !headers_.UntouchedFrom(sent_.size())) return false;
    for (auto& frame : frames_)
      if (!frame->UntouchedFrom(0)) return false;
    return true;
  }

 private:
  PatternBuffer headers_;
  std::vector<uint8_t> sent_ = std::vector<uint8_t>(4096);
  std::vector<std::unique_ptr<PatternBuffer>> frames_;
  std::vector<ULONG> offsets_;
  ULONG length_ = 0;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
};

}  // namespace reliability
