// The test audio of the simulated inputs: 48 kHz stereo 16-bit, a tone on the left and a sample counter on the right.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::pattern {

inline constexpr uint32_t kAudioSampleRate = 48000;  // frames per second
inline constexpr uint32_t kAudioBytesPerFrame = 4;    // left then right, each 16-bit little-endian
inline constexpr int16_t kToneAmplitude = 8000;

// Samples per period of channel c's tone: 48 x (c + 1), so 1000 Hz, 500 Hz, 333 Hz ... and an exact integer period.
uint32_t TonePeriod(unsigned channel);

// Left sample `index` of channel c's stream: round(amplitude x sin(2 pi (index mod period) / period)).
int16_t ToneSample(unsigned channel, uint64_t index);
// Right sample `index`: the low 16 bits of the index, so any gap or repeat in the stream shows.
int16_t CounterSample(uint64_t index);

// `frames` stereo frames of channel c starting at sample `firstIndex`, interleaved left, right.
void FillAudio(unsigned channel, uint64_t firstIndex, uint8_t* out, size_t frames);

}  // namespace sim::pattern
