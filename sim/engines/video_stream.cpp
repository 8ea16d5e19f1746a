// One video channel's frame timeline.
#include "sim/engines/video_stream.h"

#include <algorithm>
#include <cstdint>

namespace sim {
namespace {

// Takes one from a fault count; false when the count is empty or fault injection is off.
bool TakeOne(uint32_t* count) {
  if (count == nullptr || *count == 0) return false;
  --*count;
  return true;
}

}  // namespace

uint32_t TimingRate(const InputState& input, const VideoPlan& plan) {
  return input.rate != 0 ? std::min(input.rate, plan.fastestRate) : plan.rateWithoutReport;
}

VideoStream::VideoStream(unsigned channel, const VideoPlan& plan) : channel_(channel), plan_(plan) {
  frame_.partEnds.resize(plan.partsPerFrame - 1);
  frame_.partAddress.resize(plan.partsPerFrame);
}

void VideoStream::Start(int64_t now, uint32_t rate) {
  active_ = true;
  ++epoch_;
  cadence_ = Cadence(now, uint64_t{plan_.partsPerFrame} * rate, 1);
  cadenceRate_ = rate;
  nextEvent_ = 0;
}

void VideoStream::BeginFrame(int64_t now, const EngineRegisters& registers) {
  const unsigned parts = plan_.partsPerFrame;
  while (now - cadence_.Due(nextEvent_) > kLongestLag) {
    nextEvent_ += parts;
    ++frameNumber_;
    ++counters_.framesSkippedLate;
  }
  const uint32_t rate = TimingRate(registers.Input(channel_), plan_);
  if (rate != cadenceRate_) {
    // The new rate runs from this first part on: its due time stays, later ones follow the new period.
    const int64_t due = cadence_.Due(nextEvent_);
    cadence_ = Cadence(due - kUnitsPerSecond / (int64_t{parts} * rate), uint64_t{parts} * rate, 1);
    cadenceRate_ = rate;
    nextEvent_ = 0;
  }
  frame_.content.frameNumber = frameNumber_;
  CaptureGeometry(registers);
  const uint64_t capacity = registers.FrameCapacityBytes();
  frame_.partCapacity = plan_.capacityCapsEachPart ? capacity : UINT64_MAX;
  uint64_t end = 0;
  for (unsigned part = 0; part < parts; ++part) {
    frame_.partAddress[part] = registers.VideoPartAddress(channel_, part, end);
    if (part + 1 == parts) break;
    end = std::min(end + registers.PartLengthBytes(channel_, part), frame_.content.frameBytes);
    frame_.partEnds[part] = end;
  }
}

void VideoStream::CaptureGeometry(const EngineRegisters& registers) {
  const InputState& input = registers.Input(channel_);
  FrameContent& content = frame_.content;
  content.layout = registers.Layout();
  content.width = input.width;
  content.lines = input.height;
  content.frameBytes = pattern::FrameBytes(content.layout, input.width, input.height);
  if (!plan_.capacityCapsEachPart) content.frameBytes = std::min(content.frameBytes, registers.FrameCapacityBytes());
  content.black = input.hdcp;
  frame_.signal = input.signalPresent;
}

DmaJob VideoStream::TakeDuePart(int64_t now, EngineRegisters& registers, FaultKnobs* faults) {
  VideoFaults* knobs = faults != nullptr ? &faults->video[channel_] : nullptr;
  const unsigned part = static_cast<unsigned>(nextEvent_ % plan_.partsPerFrame);
  const bool first = part == 0;
  const bool last = part + 1 == plan_.partsPerFrame;
  if (first) {
    BeginFrame(now, registers);
    partsLanded_ = false;
  }

  // The part's bytes of the frame, as far as the frame reaches now: a geometry torn after the first part may have
  // made it shorter than the part ends taken at the first.
  const uint64_t frameBytes = frame_.content.frameBytes;
  const uint64_t start = first ? 0 : frame_.partEnds[part - 1];
  const uint64_t end = last ? frameBytes : frame_.partEnds[part];

  DmaJob job;
  job.kind = DmaJob::Kind::kVideoPart;
  job.channel = channel_;
  job.epoch = epoch_;
  job.part = part;
  job.frame = frame_.content;
  job.windows = registers.Windows();
  job.sourceOffset = start;
  job.bytes = std::min(std::min(end, frameBytes) - std::min(start, frameBytes), frame_.partCapacity);
  job.deviceAddress = frame_.partAddress[part];

  // The knobs count units: a unit is the parts up to and including a reported part, and its fault is taken at its
  // first part. The first unit takes the "first parts" knobs, every later one the "second parts" knobs.
  const bool afterFirst = AfterFirstUnit(part);
  if (part == 0 || Reported(part - 1)) {
    unitMissing_ = TakeOne(knobs ? (afterFirst ? &knobs->missingSecondParts : &knobs->missingFirstParts) : nullptr);
    unitStale_ = !unitMissing_ && frame_.signal &&
                 TakeOne(knobs ? (afterFirst ? &knobs->staleSecondParts : &knobs->staleFirstParts) : nullptr);
  }
  job.write = !unitMissing_ && !unitStale_ && frame_.signal;
  job.report = Reported(part) && !unitMissing_ &&
               (frame_.signal || faults == nullptr || !faults->silentWithoutSignal);

  job.sequence = frame_.content.frameNumber;
  if (last && job.report && TakeOne(knobs ? &knobs->mismatchedSequences : nullptr)) ++job.sequence;

  if (Reported(part) && !afterFirst && knobs != nullptr && knobs->changeAfterFirstPart) {
    registers.SetInput(channel_, *knobs->changeAfterFirstPart);
    knobs->changeAfterFirstPart.reset();
    CaptureGeometry(registers);  // the later parts come from the new geometry; the part ends stay
  }
  if (last) ++frameNumber_;
  ++nextEvent_;
  return job;
}

bool VideoStream::PartLanded(unsigned part, bool landed) {
  partsLanded_ = (part == 0 || partsLanded_) && landed;
  if (part + 1 < plan_.partsPerFrame) return false;
  const bool completes = partsLanded_;
  partsLanded_ = false;
  return completes;
}

}  // namespace sim
