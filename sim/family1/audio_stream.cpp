// One audio channel's timeline.
#include "sim/family1/audio_stream.h"

#include "sim/family1/registers.h"
#include "sim/pattern/audio_tone.h"

namespace sim::family1 {

void AudioStream::Start(int64_t now) {
  active_ = true;
  ++epoch_;
  cadence_ = Cadence(now, pattern::kAudioSampleRate, reg::kAudioFramesPerHalf);
  nextHalf_ = 0;
}

int64_t AudioStream::NextDue() const { return active_ ? cadence_.Due(nextHalf_) : kNever; }

DmaJob AudioStream::TakeDueHalf(int64_t now, const RegisterModel& model, AudioCounters& counters) {
  // Whole pairs of halves are skipped, so the halves keep alternating.
  while (now - cadence_.Due(nextHalf_) > kLongestLag) {
    nextHalf_ += 2;
    counters.halvesSkippedLate += 2;
  }
  const bool secondHalf = nextHalf_ % 2 != 0;
  DmaJob job;
  job.kind = DmaJob::Kind::kAudioHalf;
  job.channel = index_;
  job.epoch = epoch_;
  job.write = true;
  job.deviceAddress = static_cast<uint64_t>(model.AudioDmaAddress(index_)) + (secondHalf ? reg::kAudioHalfStride : 0);
  job.bytes = reg::kAudioHalfBytes;
  job.firstSample = nextHalf_ * reg::kAudioFramesPerHalf;
  job.windows = model.Windows();
  job.report = true;
  job.statusBit = reg::AudioStatusBit(index_);
  job.latch = secondHalf ? 0 : reg::kHalfFirst;
  ++nextHalf_;
  return job;
}

}  // namespace sim::family1
