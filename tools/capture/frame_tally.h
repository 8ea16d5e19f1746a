// The summary's counts for one stream, from what each completed read delivered.
//
// Rules, in order:
// - incomplete: the read completed without a whole frame (DataUsed below the image size); counted apart and
//   otherwise ignored.
// - delivered: every read that completed with data.
// - message frame: a delivered frame that is mostly black (see FrameClassifier); it ends a run of pictures, so the
//   next picture is neither a repeat nor the far side of a gap.
// - repeated: a picture showing the same picture as the one delivered before it: the same stamp when both carry a
//   readable stamp, otherwise the same bytes.
// - dropped: the driver's count (the highest KS_FRAME_INFO DropCount seen; it counts from the start of the stream)
//   plus the gaps between stamped pictures delivered one after the other: a stamp further on than the frame's
//   `stampStep` (input pictures per delivered frame) misses round(distance / stampStep) - 1 frames. A stamp going
//   backwards starts a new run.
#pragma once

#include <cstdint>
#include <optional>

namespace capture_tool {

struct FrameObservation {
  bool incomplete = false;
  bool message = false;
  std::optional<uint32_t> stamp;       // the picture's frame number, when readable
  uint32_t stampStep = 1;              // input pictures per delivered frame
  bool sameBytesAsPrevious = false;    // identical to the previous delivered frame
  std::optional<int64_t> driverDrops;  // KS_FRAME_INFO DropCount, when the header carried it
};

struct FrameTally {
  uint64_t delivered = 0;
  uint64_t pictures = 0;
  uint64_t stamped = 0;  // pictures whose stamp was read
  uint64_t repeated = 0;
  uint64_t messages = 0;
  uint64_t incomplete = 0;
  uint64_t driverDropped = 0;
  uint64_t stampGaps = 0;

  uint64_t Dropped() const { return driverDropped + stampGaps; }
};

class FrameCounter {
 public:
  void Add(const FrameObservation& frame);
  const FrameTally& Tally() const { return tally_; }

 private:
  FrameTally tally_;
  bool afterPicture_ = false;  // the previous delivered frame was a picture
  std::optional<uint32_t> previousStamp_;
};

}  // namespace capture_tool
