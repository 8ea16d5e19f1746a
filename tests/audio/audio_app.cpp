// Application-side helpers of the audio tests.
#include "tests/audio/audio_app.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "tests/user/ks_app.h"
#include "tools/ks_client/data_intersection.h"

namespace audio_test {

// Opens audio filters, builds PCM formats, and moves pins through their states to read stream
// buffers. A filter handle goes into AudioPin, whose pin then feeds ReadBuffers and ends in
// ClosePin. The filter handle stays the caller's to close, since ClosePin releases just the pin.
// The functions share no state beyond the handles passed between them.
std::vector<std::wstring> ReferenceStrings(const GUID& category) {
  std::vector<std::wstring> names;
  for (const ks_app::Interface& found : ks_app::Interfaces(category))
    names.push_back(found.path.substr(found.path.rfind(L'\\') + 1));
  std::sort(names.begin(), names.end());
  return names;
}

// The first interface whose path ends in the reference wins. A path without a backslash is
// compared whole, because npos + 1 wraps to 0.
HANDLE OpenAudioFilter(const std::wstring& reference) {
  for (const ks_app::Interface& found : ks_app::Interfaces(KSCATEGORY_AUDIO))
    if (found.path.substr(found.path.rfind(L'\\') + 1) == reference) return ks_app::OpenFilter(found.path);
  return INVALID_HANDLE_VALUE;
}

KSDATAFORMAT_WAVEFORMATEX WaveFormat(WORD channels, DWORD rate, WORD bits, WORD tag) {
  KSDATAFORMAT_WAVEFORMATEX format{};
  format.DataFormat.FormatSize = sizeof format;
  format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
  format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
  WAVEFORMATEX& wave = format.WaveFormatEx;
  wave.wFormatTag = tag;
  wave.nChannels = channels;
  wave.nSamplesPerSec = rate;
  wave.wBitsPerSample = bits;
  // Stereo 16-bit gives 16 / 8 * 2 = 4 bytes per block, so 192000 bytes per second at 48000 Hz.
  wave.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
  wave.nAvgBytesPerSec = wave.nBlockAlign * rate;
  format.DataFormat.SampleSize = wave.nBlockAlign;
  return format;
}

std::vector<uint64_t> IntersectAudio(HANDLE filter, const KSDATARANGE_AUDIO& range) {
  return ks_client::IntersectDataRange(filter, kCapturePin, &range, sizeof range);
}

HANDLE AudioPin(HANDLE filter, KSSTATE state) {
  const KSDATAFORMAT_WAVEFORMATEX format = WaveFormat(2, 48000, 16);
  HANDLE pin = nullptr;
  if (ks_app::CreatePin(filter, kCapturePin, &format.DataFormat, &pin) != ERROR_SUCCESS) return nullptr;
  // States are entered one at a time: RUN passes through ACQUIRE and PAUSE first, while STOP takes
  // no step.
  for (int step = KSSTATE_ACQUIRE; step <= state; ++step) {
    if (!ks_app::SetState(pin, static_cast<KSSTATE>(step))) {
      ClosePin(pin);
      return nullptr;
    }
  }
  return pin;
}

void ClosePin(HANDLE pin) {
  // Starts one below the current state: from RUN it sets PAUSE, ACQUIRE, STOP; from STOP it sets
  // nothing.
  for (int step = ks_app::GetState(pin) - 1; step >= KSSTATE_STOP; --step) ks_app::SetState(pin, static_cast<KSSTATE>(step));
  CloseHandle(pin);
}

std::vector<uint8_t> ReadBuffers(HANDLE pin, ULONG bytes, int count, int queued, std::vector<KSSTREAM_HEADER>* headers) {
  std::vector<uint8_t> stream;
  std::deque<std::unique_ptr<ks_app::Frame>> outstanding;
  int issued = 0;
  auto issue = [&] {
    auto frame = std::make_unique<ks_app::Frame>(bytes, static_cast<ULONG>(sizeof(KSSTREAM_HEADER)));
    // A pending read counts as issued; its result is collected later by Wait.
    if (!frame->Read(pin) && GetLastError() != ERROR_IO_PENDING) return false;
    outstanding.push_back(std::move(frame));
    ++issued;
    return true;
  };
  for (int i = 0; i < queued && issued < count; ++i)
    if (!issue()) return {};
  while (!outstanding.empty()) {
    // Waiting on the oldest read first keeps the bytes in issue order.
    ks_app::Frame& frame = *outstanding.front();
    DWORD used = 0;
    if (!frame.Wait(pin, &used)) return {};
    stream.insert(stream.end(), frame.Data(), frame.Data() + frame.Header().DataUsed);
    if (headers != nullptr) headers->push_back(frame.Header());
    outstanding.pop_front();
    // Each finished read is replaced until count have been issued, then the queue drains.
    if (issued < count && !issue()) return {};
  }
  return stream;
}

}  // namespace audio_test
