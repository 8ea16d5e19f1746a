// Counting a stream's frames by the summary's rules.
#include "tools/capture/frame_tally.h"

namespace capture_tool {

void FrameCounter::Add(const FrameObservation& frame) {
  if (frame.driverDrops && *frame.driverDrops > 0 && static_cast<uint64_t>(*frame.driverDrops) > tally_.driverDropped)
    tally_.driverDropped = static_cast<uint64_t>(*frame.driverDrops);
  if (frame.incomplete) {
    ++tally_.incomplete;
    return;
  }
  ++tally_.delivered;
  if (frame.message) {
    ++tally_.messages;
    afterPicture_ = false;
    previousStamp_.reset();
    return;
  }
  ++tally_.pictures;
  if (frame.stamp) ++tally_.stamped;
  if (afterPicture_) {
    if (frame.stamp && previousStamp_) {
      const uint32_t now = *frame.stamp;
      const uint32_t before = *previousStamp_;
      if (now == before) {
        ++tally_.repeated;
      } else if (const uint32_t step = frame.stampStep == 0 ? 1 : frame.stampStep; now > before && now - before > step) {
        const uint64_t distance = now - before;
        tally_.stampGaps += (distance + step / 2) / step - 1;
      }
    } else if (frame.sameBytesAsPrevious) {
      ++tally_.repeated;
    }
  }
  afterPicture_ = true;
  previousStamp_ = frame.stamp;
}

}  // namespace capture_tool
