// The summary's counts for one stream, from what each completed read delivered.
//
// Rules, in order:
// - incomplete: the read completed without a whole frame (DataUsed below the image size); counted apart and
//   otherwise ignored.
// - delivered: every read that completed with data.
// - message frame: a delivered frame that is mostly black (see FrameClassifier); it ends a run of pictures, so the
//   next picture is neither a repeat nor the far side of a gap. A change of the input ends a run as well.
// - repeated: a picture showing the same picture as the one delivered before it: the same frame number when both
//   carry a readable one, otherwise the same bytes.
// - lost, three ways, each reported: the driver's count (the highest KS_FRAME_INFO DropCount seen; it counts buffers
//   the driver found no room in, from the start of the stream); the frame numbers drawn into the pictures; and the
//   presentation times of the pictures. For the last two, the usual advance between consecutive pictures of a run
//   is measured (StepGaps), and an advance of k usual steps means k - 1 pictures are missing. A stream that stops
//   delivering shows no gap after its last frame: the frames due between it and the end of the capture (all but the
//   last, which may be on its way) are counted apart as missing at the end, at the usual interval or the negotiated
//   one, whichever is longer (a few frames taken together make the usual interval look short).
// - the delivery rate: from the presentation times when every delivered frame carried one, else from the times the
//   reads completed on the tool's clock; the usual interval between frames, and frames over the time they spanned.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/capture/step_gaps.h"

namespace capture_tool {

struct FrameObservation {
  bool incomplete = false;
  bool message = false;
  std::optional<uint32_t> stamp;       // the picture's frame number, when readable
  bool sameBytesAsPrevious = false;    // identical to the previous delivered frame
  std::optional<int64_t> driverDrops;  // KS_FRAME_INFO DropCount, when the header carried it
  std::optional<int64_t> time;         // presentation time, 100 ns units, when the header marked it valid
  int64_t arrival = 0;                 // when the read completed on the tool's clock, 100 ns units
  bool inputChanged = false;           // the input changed since the previous frame
};

struct DeliveryTiming {
  bool fromTimeStamps = false;  // else from the reads' completion times
  int64_t usualInterval = 0;    // 100 ns units; 0 with fewer than two frames
  int64_t span = 0;             // from the first delivered frame to the last, 100 ns units
  uint64_t frames = 0;
};

struct FrameTally {
  uint64_t delivered = 0;
  uint64_t pictures = 0;
  uint64_t stamped = 0;  // pictures whose frame number was read
  uint64_t timed = 0;    // delivered frames with a valid presentation time
  uint64_t repeated = 0;
  uint64_t messages = 0;
  uint64_t incomplete = 0;
  uint64_t driverDropped = 0;
  GapCount byFrameNumber;
  GapCount byTimeStamp;
  uint64_t missingAtEnd = 0;
  int64_t silentAtEnd = 0;  // from the last delivered frame to the end of the capture, 100 ns units
  DeliveryTiming timing;

  // What the evidence shows at least: the driver's count, or the larger of the gaps plus what is missing at the end.
  uint64_t Lost() const;
};

class FrameCounter {
 public:
  void Add(const FrameObservation& frame);
  uint64_t Delivered() const { return tally_.delivered; }
  // The counts so far, with the gaps and the timing worked out; `end` is when the capture ended, on the clock of
  // the observations' `arrival`, and `negotiatedInterval` the format's frame interval (both 100 ns units).
  FrameTally Tally(std::optional<int64_t> end = std::nullopt, int64_t negotiatedInterval = 0) const;

 private:
  FrameTally tally_;
  bool afterPicture_ = false;  // the previous delivered frame was a picture of the same run
  std::optional<uint32_t> previousStamp_;
  StepGaps frameNumbers_;
  StepGaps pictureTimes_;
  StepGaps stampedTimes_;  // every delivered frame's presentation time
  StepGaps arrivals_;      // every delivered frame's completion time
  std::optional<int64_t> firstTime_, lastTime_, firstArrival_, lastArrival_;
};

}  // namespace capture_tool

namespace capture_tool {

struct Fraction;

// The rate a stream delivered at: frames over the time they spanned, given as `negotiated` when within 1% of it,
// else to a thousandth of a frame a second. Empty with fewer than two frames or no time between them.
std::optional<Fraction> DeliveredRate(const DeliveryTiming& timing, Fraction negotiated);
// Whether the usual interval between frames is that of another rate than `negotiated` (more than 2% apart by
// presentation times, 10% by the reads' completion times); judged from 10 frames on.
bool UsualRateDiffers(const DeliveryTiming& timing, Fraction negotiated);

}  // namespace capture_tool
