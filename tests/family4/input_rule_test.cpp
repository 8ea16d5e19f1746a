// Family 4's input rule with the split it cuts an accepted input at: the wide families' geometries, as far as both
// parts stay in front of their blocks' audio areas (9,416,704 bytes each) and carry the delivery's sentinel.
#include <gtest/gtest.h>

#include <string>

#include "driver/families/f4/device/input_rule.h"
#include "driver/forms/device/frame_split.h"

namespace {

TEST(Family4InputRule, AcceptedInputsAndTheirPartsInEachTransport) {
  const struct {
    ULONG transport, width, height, interlaced;
    bool accepted;
    ULONG first, second;  // the split of an accepted input
  } cases[] = {
      {0, 1920, 1080, 0, true, 2072576, 2074624},  // part lengths 0x1FA00 and 0x1FA80 in units of 16
      {0, 1920, 540, 1, true, 1036288, 1037312},
      {0, 720, 240, 1, true, 172032, 173568},
      {0, 720, 288, 1, true, 206848, 207872},
      // Both parts exactly what a block holds in front of its audio area: the largest 4096-wide input of transport 0.
      {0, 4096, 2299, 0, true, 9416704, 9416704},
      {0, 4096, 2300, 0, false, 0, 0},
      {0, 4096, 2304, 0, false, 0, 0},  // both parts a whole block: the second would fill channel 1's audio area
      {0, 4096, 2305, 0, false, 0, 0},
      {0, 4096, 2560, 0, false, 0, 0},
      {1, 4096, 2560, 0, true, 7864320, 7864320},
      {2, 4096, 2560, 0, true, 6553600, 6553600},
      {1, 3840, 2160, 0, true, 6219776, 6221824},
      // The wide rule's refusals.
      {1, 4097, 2160, 0, false, 0, 0},
      {1, 4096, 2561, 0, false, 0, 0},
      {0, 1280, 720, 1, false, 0, 0},
      {0, 0, 1080, 0, false, 0, 0},
      // Parts shorter than two lines leave the sentinel no room.
      {0, 1024, 4, 0, true, 4096, 4096},
      {0, 1024, 3, 0, false, 0, 0},
      {0, 4096, 1, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("transport " + std::to_string(c.transport) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + (c.interlaced ? "i" : ""));
    EXPECT_EQ(family4::AcceptsInput(c.transport, c.width, c.height, c.interlaced), c.accepted);
    if (!c.accepted) continue;
    const forms::FrameSplit split = forms::SplitFrame(c.transport, 0, c.width, c.height);
    EXPECT_EQ(split.FirstLength, c.first);
    EXPECT_EQ(split.SecondLength, c.second);
  }
}

}  // namespace
