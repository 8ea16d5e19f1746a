// Counting a stream's frames by the summary's rules.
#include "tools/capture/frame_tally.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/capture/video_format.h"

namespace capture_tool {

uint64_t FrameTally::Lost() const {
  return std::max(driverDropped, std::max(byFrameNumber.missing, byTimeStamp.missing) + missingAtEnd);
}

void FrameCounter::Add(const FrameObservation& frame) {
  if (frame.driverDrops && *frame.driverDrops > 0 && static_cast<uint64_t>(*frame.driverDrops) > tally_.driverDropped)
    tally_.driverDropped = static_cast<uint64_t>(*frame.driverDrops);
  if (frame.incomplete) {
    ++tally_.incomplete;
    return;
  }
  ++tally_.delivered;
  arrivals_.Add(frame.arrival);
  if (!firstArrival_) firstArrival_ = frame.arrival;
  lastArrival_ = frame.arrival;
  if (frame.time) {
    ++tally_.timed;
    stampedTimes_.Add(*frame.time);
    if (!firstTime_) firstTime_ = *frame.time;
    lastTime_ = *frame.time;
  }
  if (frame.message || frame.inputChanged) {
    afterPicture_ = false;
    previousStamp_.reset();
    frameNumbers_.Break();
    pictureTimes_.Break();
  }
  if (frame.message) {
    ++tally_.messages;
    return;
  }
  ++tally_.pictures;
  if (frame.stamp) {
    ++tally_.stamped;
    frameNumbers_.Add(*frame.stamp);
  } else {
    frameNumbers_.Break();
  }
  if (frame.time) pictureTimes_.Add(*frame.time);
  else pictureTimes_.Break();
  if (afterPicture_) {
    if (frame.stamp && previousStamp_) {
      if (*frame.stamp == *previousStamp_) ++tally_.repeated;
    } else if (frame.sameBytesAsPrevious) {
      ++tally_.repeated;
    }
  }
  afterPicture_ = true;
  previousStamp_ = frame.stamp;
}

FrameTally FrameCounter::Tally(std::optional<int64_t> end, int64_t negotiatedInterval) const {
  FrameTally tally = tally_;
  tally.byFrameNumber = frameNumbers_.Count();
  tally.byTimeStamp = pictureTimes_.Count();
  DeliveryTiming& timing = tally.timing;
  timing.frames = tally.delivered;
  timing.fromTimeStamps = tally.delivered > 0 && tally.timed == tally.delivered;
  if (timing.fromTimeStamps) {
    timing.usualInterval = stampedTimes_.Count().step;
    timing.span = *lastTime_ - *firstTime_;
  } else if (firstArrival_) {
    timing.usualInterval = arrivals_.Count().step;
    timing.span = *lastArrival_ - *firstArrival_;
  }
  if (end && lastArrival_ && *end > *lastArrival_) {
    tally.silentAtEnd = *end - *lastArrival_;
    const int64_t interval = std::max(timing.usualInterval, negotiatedInterval);
    const int64_t due = timing.usualInterval > 0 ? tally.silentAtEnd / interval : 0;
    tally.missingAtEnd = due >= 2 ? static_cast<uint64_t>(due - 1) : 0;
  }
  return tally;
}

}  // namespace capture_tool

namespace capture_tool {
namespace {

constexpr double kUnitsPerSecond = 1e7;

double Fps(Fraction rate) { return rate.denominator == 0 ? 0 : static_cast<double>(rate.numerator) / rate.denominator; }

}  // namespace

std::optional<Fraction> DeliveredRate(const DeliveryTiming& timing, Fraction negotiated) {
  if (timing.frames < 2 || timing.span <= 0) return std::nullopt;
  const double fps = static_cast<double>(timing.frames - 1) * kUnitsPerSecond / static_cast<double>(timing.span);
  const double wanted = Fps(negotiated);
  if (wanted > 0 && std::fabs(fps - wanted) <= wanted * 0.01) return negotiated;
  const uint64_t thousandths = static_cast<uint64_t>(std::llround(fps * 1000));
  if (thousandths == 0) return Fraction{1, static_cast<uint32_t>(std::llround(1 / fps))};
  const uint64_t divisor = std::gcd(thousandths, uint64_t{1000});
  return Fraction{static_cast<uint32_t>(thousandths / divisor), static_cast<uint32_t>(1000 / divisor)};
}

bool UsualRateDiffers(const DeliveryTiming& timing, Fraction negotiated) {
  const double wanted = Fps(negotiated);
  constexpr uint64_t kLeastFrames = 10;
  if (timing.frames < kLeastFrames || timing.usualInterval <= 0 || wanted <= 0) return false;
  // Reads that complete together make the steps between completion times uneven, so a stream timed by its reads is
  // judged more loosely than one timed by its presentation times.
  const double tolerance = timing.fromTimeStamps ? 0.02 : 0.10;
  const double fps = kUnitsPerSecond / static_cast<double>(timing.usualInterval);
  return std::fabs(fps - wanted) > wanted * tolerance;
}

}  // namespace capture_tool
