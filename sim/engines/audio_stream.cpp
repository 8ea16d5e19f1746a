// One audio channel's timeline.
#include "sim/engines/audio_stream.h"

#include "sim/pattern/audio_tone.h"

namespace sim {

AudioStream::AudioStream(unsigned index, const AudioPlan& plan)
    : index_(index), framesPerHalf_(plan.framesPerHalf), halfStride_(plan.halfStride) {}

void AudioStream::Start(int64_t now) {
  active_ = true;
  ++epoch_;
  cadence_ = Cadence(now, pattern::kAudioSampleRate, framesPerHalf_);
  nextHalf_ = 0;
}

DmaJob AudioStream::TakeDueHalf(int64_t now, const EngineRegisters& registers) {
  // Whole pairs of halves are skipped, so the halves keep alternating.
  while (now - cadence_.Due(nextHalf_) > kLongestLag) {
    nextHalf_ += 2;
    counters_.halvesSkippedLate += 2;
  }
  const bool secondHalf = nextHalf_ % 2 != 0;
  DmaJob job;
  job.kind = DmaJob::Kind::kAudioHalf;
  job.channel = index_;
  job.epoch = epoch_;
  job.part = secondHalf ? 1 : 0;
  job.write = true;
  job.deviceAddress = static_cast<uint64_t>(registers.AudioDmaAddress(index_)) + (secondHalf ? halfStride_ : 0);
  job.bytes = uint64_t{framesPerHalf_} * pattern::kAudioBytesPerFrame;
  job.firstSample = nextHalf_ * framesPerHalf_;
  job.windows = registers.Windows();
  job.report = true;
  ++nextHalf_;
  return job;
}

}  // namespace sim
