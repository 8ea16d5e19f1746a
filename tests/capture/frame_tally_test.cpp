// The summary's counting rules on made-up runs of frames: repeats by stamp or by bytes, message frames ending a run,
// gaps in the stamps, the driver's drop count, and reads without a whole frame.
#include <gtest/gtest.h>

#include "tools/capture/frame_tally.h"

namespace capture_tool {
namespace {

FrameObservation Stamped(uint32_t stamp, uint32_t step = 1) {
  FrameObservation f;
  f.stamp = stamp;
  f.stampStep = step;
  return f;
}
FrameObservation Unstamped(bool sameBytes) {
  FrameObservation f;
  f.sameBytesAsPrevious = sameBytes;
  return f;
}
FrameObservation Message(bool sameBytes = false) {
  FrameObservation f = Unstamped(sameBytes);
  f.message = true;
  return f;
}
FrameObservation Incomplete() {
  FrameObservation f;
  f.incomplete = true;
  return f;
}
FrameObservation WithDrops(FrameObservation f, int64_t drops) {
  f.driverDrops = drops;
  return f;
}

struct Expected {
  uint64_t delivered, pictures, stamped, repeated, messages, incomplete, driverDropped, stampGaps;
};

TEST(FrameTally, CountsRunsOfFramesByTheSummarysRules) {
  struct Case {
    const char* name;
    std::vector<FrameObservation> frames;
    Expected tally;
  };
  const Case cases[] = {
      {"consecutive stamps", {Stamped(0), Stamped(1), Stamped(2), Stamped(3)}, {4, 4, 4, 0, 0, 0, 0, 0}},
      {"the same stamp again is a repeat", {Stamped(5), Stamped(5), Stamped(6), Stamped(6)}, {4, 4, 4, 2, 0, 0, 0, 0}},
      {"stamps skipped are dropped frames", {Stamped(1), Stamped(2), Stamped(5)}, {3, 3, 3, 0, 0, 0, 0, 2}},
      {"half the input rate: every other stamp is expected",
       {Stamped(0, 2), Stamped(2, 2), Stamped(4, 2), Stamped(8, 2), Stamped(9, 2)},
       {5, 5, 5, 0, 0, 0, 0, 1}},
      {"a message frame ends the run: no gap across it",
       {Stamped(1), Message(), Message(true), Stamped(90)},
       {4, 2, 2, 0, 2, 0, 0, 0}},
      {"a stamp going backwards starts a new run", {Stamped(10), Stamped(3), Stamped(4)}, {3, 3, 3, 0, 0, 0, 0, 0}},
      {"without stamps, the same bytes are a repeat",
       {Unstamped(false), Unstamped(true), Unstamped(true), Unstamped(false)},
       {4, 4, 0, 2, 0, 0, 0, 0}},
      {"the first picture after a message repeats nothing", {Message(), Unstamped(true)}, {2, 1, 0, 0, 1, 0, 0, 0}},
      {"a stamped picture after an unstamped one is judged by its bytes",
       {Unstamped(false), [] {
          FrameObservation f = Stamped(3);
          f.sameBytesAsPrevious = true;
          return f;
        }()},
       {2, 2, 1, 1, 0, 0, 0, 0}},
      {"the driver's drop count is a running total: the highest counts",
       {WithDrops(Stamped(0), 0), WithDrops(Stamped(1), 2), WithDrops(Stamped(2), 2), WithDrops(Message(), 5),
        WithDrops(Stamped(9), 4)},
       {5, 4, 4, 0, 1, 0, 5, 0}},
      {"reads without a whole frame are counted apart and break nothing",
       {Incomplete(), Stamped(1), WithDrops(Incomplete(), 1), Stamped(2)},
       {2, 2, 2, 0, 0, 2, 1, 0}},
      {"nothing delivered", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameCounter counter;
    for (const FrameObservation& frame : c.frames) counter.Add(frame);
    const FrameTally& t = counter.Tally();
    EXPECT_EQ(t.delivered, c.tally.delivered);
    EXPECT_EQ(t.pictures, c.tally.pictures);
    EXPECT_EQ(t.stamped, c.tally.stamped);
    EXPECT_EQ(t.repeated, c.tally.repeated);
    EXPECT_EQ(t.messages, c.tally.messages);
    EXPECT_EQ(t.incomplete, c.tally.incomplete);
    EXPECT_EQ(t.driverDropped, c.tally.driverDropped);
    EXPECT_EQ(t.stampGaps, c.tally.stampGaps);
    EXPECT_EQ(t.Dropped(), c.tally.driverDropped + c.tally.stampGaps);
  }
}

}  // namespace
}  // namespace capture_tool
