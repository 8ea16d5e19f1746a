// The capture engine a board runs.
#include "sim/engines/capture_engine.h"

#include <algorithm>

#include "sim/dma_engine.h"
#include "sim/pattern/audio_tone.h"

namespace sim {
namespace {

// Whether [a, a + aBytes) and [b, b + bBytes), device addresses, overlap on the bus.
bool OverlapOnBus(const AddressWindows& windows, uint64_t a, uint64_t aBytes, uint64_t b, uint64_t bBytes) {
  const std::optional<uint64_t> busA = TranslateDeviceAddress(windows, a);
  const std::optional<uint64_t> busB = TranslateDeviceAddress(windows, b);
  if (!busA || !busB || aBytes == 0 || bBytes == 0) return false;
  return *busA < *busB + bBytes && *busB < *busA + aBytes;
}

}  // namespace

CaptureEngine::CaptureEngine(const EnginePlan& plan)
    : videoPlan_(plan.video),
      audioAreaBytes_(uint64_t{plan.audio.halfStride} +
                      uint64_t{plan.audio.framesPerHalf} * pattern::kAudioBytesPerFrame) {
  video_.reserve(plan.video.channels);
  for (unsigned ch = 0; ch < plan.video.channels; ++ch) video_.emplace_back(ch, plan.video);
  audio_.reserve(plan.audio.channels.size());
  for (unsigned index : plan.audio.channels) audio_.emplace_back(index, plan.audio);
}

const AudioStream& CaptureEngine::AudioOf(unsigned index) const {
  return *std::find_if(audio_.begin(), audio_.end(), [&](const AudioStream& s) { return s.Index() == index; });
}

AudioStream& CaptureEngine::AudioOf(unsigned index) {
  return *std::find_if(audio_.begin(), audio_.end(), [&](const AudioStream& s) { return s.Index() == index; });
}

void CaptureEngine::Reconcile(int64_t now, const EngineRegisters& registers, bool live) {
  if (registers.ResetCount() != resetsSeen_) {
    resetsSeen_ = registers.ResetCount();
    for (VideoStream& stream : video_) stream.RestartNumbering();
  }
  const bool engine = live && registers.Running();
  for (VideoStream& stream : video_) {
    const bool wanted = engine && registers.VideoEnabled(stream.Channel());
    if (wanted && !stream.Active()) stream.Start(now, TimingRate(registers.Input(stream.Channel()), videoPlan_));
    if (!wanted && stream.Active()) stream.Stop();
  }
  for (AudioStream& stream : audio_) {
    const bool wanted = engine && registers.AudioEnabled(stream.Index());
    if (wanted && !stream.Active()) stream.Start(now);
    if (!wanted && stream.Active()) stream.Stop();
  }
}

int64_t CaptureEngine::NextDue() const {
  int64_t next = kNever;
  for (const VideoStream& stream : video_) next = std::min(next, stream.NextDue());
  for (const AudioStream& stream : audio_) next = std::min(next, stream.NextDue());
  return next;
}

std::optional<DmaJob> CaptureEngine::TakeDueJob(int64_t now, EngineRegisters& registers, FaultKnobs* faults) {
  VideoStream* video = nullptr;
  AudioStream* audio = nullptr;
  int64_t earliest = now + 1;
  for (VideoStream& stream : video_) {
    if (stream.NextDue() < earliest) {
      earliest = stream.NextDue();
      video = &stream;
    }
  }
  for (AudioStream& stream : audio_) {
    if (stream.NextDue() < earliest) {
      earliest = stream.NextDue();
      audio = &stream;
      video = nullptr;
    }
  }
  if (video != nullptr) {
    DmaJob job = video->TakeDuePart(now, registers, faults);
    if (job.write && IntoRunningAudioArea(job, registers)) ++video->Counters().partsIntoAudioAreas;
    return job;
  }
  if (audio != nullptr) return audio->TakeDueHalf(now, registers);
  return std::nullopt;
}

bool CaptureEngine::IntoRunningAudioArea(const DmaJob& part, const EngineRegisters& registers) const {
  for (const AudioStream& stream : audio_) {
    if (stream.Active() && OverlapOnBus(part.windows, part.deviceAddress, part.bytes,
                                        registers.AudioDmaAddress(stream.Index()), audioAreaBytes_))
      return true;
  }
  return false;
}

bool CaptureEngine::StillCurrent(const DmaJob& job) const {
  if (job.kind == DmaJob::Kind::kVideoPart) {
    const VideoStream& stream = video_[job.channel];
    return stream.Active() && stream.Epoch() == job.epoch;
  }
  const AudioStream& stream = AudioOf(job.channel);
  return stream.Active() && stream.Epoch() == job.epoch;
}

bool CaptureEngine::Complete(const DmaJob& job, bool landed, bool report, EngineRegisters& registers) {
  if (job.kind == DmaJob::Kind::kVideoPart) {
    VideoStream& stream = video_[job.channel];
    VideoCounters& count = stream.Counters();
    if (job.write && landed) ++count.partsWritten;
    if (job.write && stream.PartLanded(job.part, landed)) ++count.framesWritten;
    if (!stream.Active() || stream.Epoch() != job.epoch || !report || !job.report) return false;
    ++count.partsSignalled;
    return registers.ReportPart(job.channel, job.part, job.sequence);
  }
  AudioStream& stream = AudioOf(job.channel);
  AudioCounters& count = stream.Counters();
  if (job.write && landed) ++count.halvesWritten;
  if (!stream.Active() || stream.Epoch() != job.epoch || !report || !job.report) return false;
  ++count.halvesSignalled;
  return registers.ReportHalf(job.channel, job.part != 0);
}

}  // namespace sim
