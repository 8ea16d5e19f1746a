// The family-1 capture engine.
#include "sim/family1/capture_engine.h"

#include <algorithm>

namespace sim::family1 {

CaptureEngine::CaptureEngine(ChannelCounts counts) : counts_(counts) {}

void CaptureEngine::Reconcile(int64_t now, const RegisterModel& model, bool live) {
  if (model.ResetCount() != resetsSeen_) {
    resetsSeen_ = model.ResetCount();
    for (VideoStream& stream : video_) stream.RestartNumbering();
  }
  const bool engine = live && model.Running();
  for (unsigned ch = 0; ch < video_.size(); ++ch) {
    const bool wanted = engine && ch < counts_.video && model.VideoEnabled(ch);
    if (wanted && !video_[ch].Active()) video_[ch].Start(now, TimingRate(model.Input(ch)));
    if (!wanted && video_[ch].Active()) video_[ch].Stop();
  }
  for (unsigned a = 0; a < audio_.size(); ++a) {
    const bool exists = a == reg::kLineIn ? counts_.lineIn > 0 : a < counts_.video;
    const bool wanted = engine && exists && model.AudioEnabled(a);
    if (wanted && !audio_[a].Active()) audio_[a].Start(now);
    if (!wanted && audio_[a].Active()) audio_[a].Stop();
  }
}

int64_t CaptureEngine::NextDue() const {
  int64_t next = kNever;
  for (const VideoStream& stream : video_) next = std::min(next, stream.NextDue());
  for (const AudioStream& stream : audio_) next = std::min(next, stream.NextDue());
  return next;
}

std::optional<DmaJob> CaptureEngine::TakeDueJob(int64_t now, RegisterModel& model, FaultKnobs* faults,
                                                BoardCounters& counters) {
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
    const unsigned ch = static_cast<unsigned>(video - video_.data());
    return video->TakeDuePart(now, model, faults, counters.video[ch]);
  }
  if (audio != nullptr) {
    const unsigned a = static_cast<unsigned>(audio - audio_.data());
    return audio->TakeDueHalf(now, model, counters.audio[a]);
  }
  return std::nullopt;
}

bool CaptureEngine::Complete(const DmaJob& job, bool landed, bool report, RegisterModel& model,
                             BoardCounters& counters) {
  bool sameRun;
  if (job.kind == DmaJob::Kind::kVideoPart) {
    VideoStream& stream = video_[job.channel];
    VideoCounters& count = counters.video[job.channel];
    if (job.write && landed) ++count.partsWritten;
    if (job.write && stream.PartLanded(job.firstPart, landed)) ++count.framesWritten;
    sameRun = stream.Active() && stream.Epoch() == job.epoch;
    if (sameRun && report && job.report) {
      ++count.partsSignalled;
      model.LatchPartStatus(job.channel, job.latch);
    }
  } else {
    AudioStream& stream = audio_[job.channel];
    AudioCounters& count = counters.audio[job.channel];
    if (job.write && landed) ++count.halvesWritten;
    sameRun = stream.Active() && stream.Epoch() == job.epoch;
    if (sameRun && report && job.report) {
      ++count.halvesSignalled;
      model.LatchHalfStatus(job.channel, job.latch);
    }
  }
  return sameRun && report && job.report && model.RaiseStatus(job.statusBit);
}

}  // namespace sim::family1
