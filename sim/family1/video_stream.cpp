// One video channel's frame timeline.
#include "sim/family1/video_stream.h"

#include <algorithm>

#include "sim/family1/registers.h"

namespace sim::family1 {
namespace {

constexpr uint32_t kRateWithoutReport = 60;
constexpr uint32_t kFastestRate = 1000;

// Takes one from a fault count; false when the count is empty or fault injection is off.
bool TakeOne(uint32_t* count) {
  if (count == nullptr || *count == 0) return false;
  --*count;
  return true;
}

}  // namespace

uint32_t TimingRate(const InputState& input) {
  return input.rate != 0 ? std::min(input.rate, kFastestRate) : kRateWithoutReport;
}

void VideoStream::Start(int64_t now, uint32_t rate) {
  active_ = true;
  ++epoch_;
  cadence_ = Cadence(now, 2ull * rate, 1);
  cadenceRate_ = rate;
  nextEvent_ = 0;
}

void VideoStream::BeginFrame(int64_t now, const RegisterModel& model, VideoCounters& counters) {
  while (now - cadence_.Due(nextEvent_) > kLongestLag) {
    nextEvent_ += 2;
    ++frameNumber_;
    ++counters.framesSkippedLate;
  }
  const uint32_t rate = TimingRate(model.Input(channel_));
  if (rate != cadenceRate_) {
    // The new rate runs from this first part on: its due time stays, later ones follow the new period.
    const int64_t due = cadence_.Due(nextEvent_);
    cadence_ = Cadence(due - kUnitsPerSecond / (2ll * rate), 2ull * rate, 1);
    cadenceRate_ = rate;
    nextEvent_ = 0;
  }
  frame_.content.frameNumber = frameNumber_;
  frame_.deviceAddress = model.VideoDmaAddress(channel_);
  CaptureGeometry(model);
  frame_.firstBytes = std::min(model.PartLengthBytes(channel_), frame_.content.frameBytes);
}

void VideoStream::CaptureGeometry(const RegisterModel& model) {
  const InputState& input = model.Input(channel_);
  FrameContent& content = frame_.content;
  content.layout = model.Layout();
  content.width = input.width;
  content.lines = input.height;
  content.frameBytes =
      std::min(pattern::FrameBytes(content.layout, input.width, input.height), model.FrameCapacityBytes());
  content.black = input.hdcp;
  frame_.signal = input.signalPresent;
}

DmaJob VideoStream::TakeDuePart(int64_t now, RegisterModel& model, FaultKnobs* faults, VideoCounters& counters) {
  VideoFaults* knobs = faults != nullptr ? &faults->video[channel_] : nullptr;
  const bool first = nextEvent_ % 2 == 0;
  if (first) {
    BeginFrame(now, model, counters);
    firstLanded_ = false;
  }

  DmaJob job;
  job.kind = DmaJob::Kind::kVideoPart;
  job.channel = channel_;
  job.epoch = epoch_;
  job.firstPart = first;
  job.frame = frame_.content;
  job.windows = model.Windows();
  job.sourceOffset = first ? 0 : frame_.firstBytes;
  job.bytes =
      first ? frame_.firstBytes : frame_.content.frameBytes - std::min(frame_.firstBytes, frame_.content.frameBytes);
  job.deviceAddress = static_cast<uint64_t>(frame_.deviceAddress) + job.sourceOffset;
  job.statusBit = reg::VideoStatusBit(channel_);

  const bool missing = TakeOne(knobs ? (first ? &knobs->missingFirstParts : &knobs->missingSecondParts) : nullptr);
  const bool stale = !missing && frame_.signal &&
                     TakeOne(knobs ? (first ? &knobs->staleFirstParts : &knobs->staleSecondParts) : nullptr);
  job.write = !missing && !stale && frame_.signal;
  job.report = !missing && (frame_.signal || faults == nullptr || !faults->silentWithoutSignal);

  uint32_t sequence = frame_.content.frameNumber & reg::kPartSequenceMask;
  if (!first && job.report && TakeOne(knobs ? &knobs->mismatchedSequences : nullptr))
    sequence = (sequence + 1) & reg::kPartSequenceMask;
  job.latch = sequence << reg::kPartSequenceShift | (first ? reg::kPartFirst : 0);

  if (first && knobs != nullptr && knobs->changeAfterFirstPart) {
    model.SetInput(channel_, *knobs->changeAfterFirstPart);
    knobs->changeAfterFirstPart.reset();
    CaptureGeometry(model);  // the second part comes from the new geometry; the split stays
  }
  if (!first) ++frameNumber_;
  ++nextEvent_;
  return job;
}

bool VideoStream::PartLanded(bool firstPart, bool landed) {
  if (firstPart) {
    firstLanded_ = landed;
    return false;
  }
  const bool completes = firstLanded_ && landed;
  firstLanded_ = false;
  return completes;
}

}  // namespace sim::family1
