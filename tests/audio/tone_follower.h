// Follows a simulated input's test tone through delivered audio, 960-byte unit by unit: each unit is either silence
// or 240 frames of the tone whose right channel counts samples, so a wrong, repeated or missing sample shows.
// Plain types only: kernel-side and application-side tests both use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio_test {

constexpr size_t kUnitBytes = 960;  // 5 ms of 48 kHz stereo 16-bit

class ToneFollower {
 public:
  explicit ToneFollower(unsigned channel) : channel_(channel) {}

  // The next delivered bytes, a whole number of units.
  void Take(const uint8_t* data, size_t bytes);

  uint64_t AudioUnits() const { return audioUnits_; }
  uint64_t SilentUnits() const { return silentUnits_; }
  // Units whose frames are not consecutive samples of the tone.
  uint64_t WrongUnits() const { return wrongUnits_; }
  // Audio units that do not continue the sample count of the audio unit before them.
  uint64_t Gaps() const { return gaps_; }
  // The sample index the next audio unit should start with.
  uint64_t NextSample() const { return next_; }

 private:
  // The full sample index of a unit whose first frame carries `counter`: the one, among the indexes with these low
  // 16 bits, whose tone the unit's frames follow; false when none does.
  bool Locate(const uint8_t* unit, uint16_t counter, uint64_t* index) const;
  bool Matches(const uint8_t* unit, uint64_t index) const;

  const unsigned channel_;
  bool started_ = false;
  uint64_t next_ = 0;
  uint64_t audioUnits_ = 0;
  uint64_t silentUnits_ = 0;
  uint64_t wrongUnits_ = 0;
  uint64_t gaps_ = 0;
};

}  // namespace audio_test
