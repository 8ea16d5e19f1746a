// Counting an audio stream's units, its silence and the breaks in its sample counter.
#include "tools/capture/audio_tally.h"

#include <algorithm>

namespace capture_tool {

void AudioCounter::Add(const uint8_t* data, size_t bytes) {
  ++tally_.buffers;
  tally_.bytes += bytes;
  for (size_t at = 0; at < bytes; at += kAudioUnitBytes) CountUnit(data + at, std::min(kAudioUnitBytes, bytes - at));
}

void AudioCounter::CountUnit(const uint8_t* unit, size_t bytes) {
  if (std::all_of(unit, unit + bytes, [](uint8_t byte) { return byte == 0; })) {
    ++tally_.silentUnits;
    return;
  }
  ++tally_.audioUnits;
  for (size_t at = 0; at + kAudioFrameBytes <= bytes; at += kAudioFrameBytes) {
    const auto counter = static_cast<uint16_t>(unit[at + 2] | unit[at + 3] << 8);
    if (lastCounter_ && counter != static_cast<uint16_t>(*lastCounter_ + 1)) ++tally_.counterBreaks;
    lastCounter_ = counter;
  }
}

}  // namespace capture_tool
