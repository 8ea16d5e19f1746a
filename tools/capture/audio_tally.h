// The summary's counts for one audio stream, from the buffers its reads delivered.
//
// Rules:
// - buffers: every read that completed; bytes: the data they carried.
// - a buffer is cut into units of 960 bytes (5 ms of 48 kHz stereo 16-bit, the driver's unit; a shorter tail
//   counts as a unit): a unit of zero bytes only is silence, any other is audio.
// - counter breaks: the simulated inputs count samples in the right channel, so within the audio the right sample
//   of each frame is the one before it plus 1 (modulo 2^16); each frame where it is not is a break (a sample lost,
//   repeated or corrupted). Silence between audio does not break the count: the samples after it continue it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace capture_tool {

constexpr size_t kAudioUnitBytes = 960;
constexpr size_t kAudioFrameBytes = 4;  // left, right: 16-bit little-endian each

struct AudioTally {
  uint64_t buffers = 0;
  uint64_t bytes = 0;
  uint64_t audioUnits = 0;
  uint64_t silentUnits = 0;
  uint64_t counterBreaks = 0;
};

class AudioCounter {
 public:
  void Add(const uint8_t* data, size_t bytes);
  const AudioTally& Tally() const { return tally_; }

 private:
  void CountUnit(const uint8_t* unit, size_t bytes);

  AudioTally tally_;
  std::optional<uint16_t> lastCounter_;  // the right sample of the last audio frame
};

}  // namespace capture_tool
