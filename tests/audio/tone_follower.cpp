// Following the simulated test tone through delivered audio.
#include "tests/audio/tone_follower.h"

#include "sim/pattern/audio_tone.h"

namespace audio_test {
namespace {

constexpr size_t kFramesPerUnit = kUnitBytes / sim::pattern::kAudioBytesPerFrame;

// Little-endian and signed: bytes FE FF give 0xFFFE, which is -2.
int16_t SampleAt(const uint8_t* frame, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(frame[offset] | frame[offset + 1] << 8));
}

bool Silent(const uint8_t* unit) {
  for (size_t i = 0; i < kUnitBytes; ++i)
    if (unit[i] != 0) return false;
  return true;
}

}  // namespace

// Both channels must agree in every frame: the tone at offset 0 and the running counter at offset
// 2.
bool ToneFollower::Matches(const uint8_t* unit, uint64_t index) const {
  for (size_t i = 0; i < kFramesPerUnit; ++i) {
    const uint8_t* frame = unit + i * sim::pattern::kAudioBytesPerFrame;
    if (SampleAt(frame, 0) != sim::pattern::ToneSample(channel_, index + i) ||
        SampleAt(frame, 2) != sim::pattern::CounterSample(index + i))
      return false;
  }
  return true;
}

bool ToneFollower::Locate(const uint8_t* unit, uint16_t counter, uint64_t* index) const {
  // The tone repeats every period, so one index per phase is enough.
  for (uint64_t wraps = 0; wraps < sim::pattern::TonePeriod(channel_); ++wraps) {
    // The counter holds only the low 16 bits of the index: counter 5 after two wraps means 131077.
    const uint64_t candidate = counter + (wraps << 16);
    if (Matches(unit, candidate)) {
      *index = candidate;
      return true;
    }
  }
  return false;
}

// Bytes after the last whole unit are ignored. Silence leaves next_ alone, so padding between two
// stretches of audio is no gap.
void ToneFollower::Take(const uint8_t* data, size_t bytes) {
  for (size_t offset = 0; offset + kUnitBytes <= bytes; offset += kUnitBytes) {
    const uint8_t* unit = data + offset;
    if (Silent(unit)) {
      ++silentUnits_;
      continue;
    }
    ++audioUnits_;
    uint64_t index = next_;
    if (!started_ || !Matches(unit, index)) {
      // An unlocatable unit counts as wrong and leaves the expected position unchanged.
      if (!Locate(unit, static_cast<uint16_t>(SampleAt(unit, 2)), &index)) {
        ++wrongUnits_;
        continue;
      }
      // The first unit may start anywhere in the tone, so finding it is no gap.
      if (started_) ++gaps_;
    }
    started_ = true;
    next_ = index + kFramesPerUnit;
  }
}

}  // namespace audio_test
