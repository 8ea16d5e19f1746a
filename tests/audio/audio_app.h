// What the application-side audio tests do over and over: opening an audio filter by its name, the PCM format,
// pins stepped up and down, and reads of stream buffers.
#pragma once

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <string>
#include <vector>

namespace audio_test {

constexpr ULONG kCapturePin = 0;
constexpr ULONG kBridgePin = 1;

// The filter published under `reference` ("hdaudio1", "linein1", ...) in the audio category.
HANDLE OpenAudioFilter(const std::wstring& reference);
// Reference strings of the present interfaces of `category`, sorted.
std::vector<std::wstring> ReferenceStrings(const GUID& category);

// An 82-byte KSDATAFORMAT_WAVEFORMATEX.
KSDATAFORMAT_WAVEFORMATEX WaveFormat(WORD channels, DWORD rate, WORD bits, WORD tag = WAVE_FORMAT_PCM);
// The format the filter's intersection offers for `range` (empty when refused).
std::vector<uint64_t> IntersectAudio(HANDLE filter, const KSDATARANGE_AUDIO& range);

// A capture pin with the 48 kHz stereo 16-bit format, stepped up to `state`; nullptr when a step fails.
HANDLE AudioPin(HANDLE filter, KSSTATE state);
// Steps the pin down to STOP and closes it.
void ClosePin(HANDLE pin);

// Reads `count` stream buffers of `bytes` with `queued` reads outstanding; returns the bytes in order, and each
// buffer's header through `headers` when given. Empty when a read fails.
std::vector<uint8_t> ReadBuffers(HANDLE pin, ULONG bytes, int count, int queued = 4,
                                 std::vector<KSSTREAM_HEADER>* headers = nullptr);

}  // namespace audio_test
