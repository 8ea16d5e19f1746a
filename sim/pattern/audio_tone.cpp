// The test audio of the simulated inputs.
#include "sim/pattern/audio_tone.h"

#include <cmath>
#include <numbers>

namespace sim::pattern {

uint32_t TonePeriod(unsigned channel) { return 48 * (channel + 1); }

int16_t ToneSample(unsigned channel, uint64_t index) {
  const uint32_t period = TonePeriod(channel);
  const double phase = 2 * std::numbers::pi * static_cast<double>(index % period) / period;
  return static_cast<int16_t>(std::lround(kToneAmplitude * std::sin(phase)));
}

int16_t CounterSample(uint64_t index) { return static_cast<int16_t>(static_cast<uint16_t>(index & 0xFFFF)); }

void FillAudio(unsigned channel, uint64_t firstIndex, uint8_t* out, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    const uint16_t left = static_cast<uint16_t>(ToneSample(channel, firstIndex + i));
    const uint16_t right = static_cast<uint16_t>(CounterSample(firstIndex + i));
    uint8_t* frame = out + i * kAudioBytesPerFrame;
    frame[0] = static_cast<uint8_t>(left & 0xFF);
    frame[1] = static_cast<uint8_t>(left >> 8);
    frame[2] = static_cast<uint8_t>(right & 0xFF);
    frame[3] = static_cast<uint8_t>(right >> 8);
  }
}

}  // namespace sim::pattern
