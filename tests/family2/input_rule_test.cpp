// Family 2's input rule at its edges: the wide geometry rule, and inputs so small that a segment would be shorter
// than one line and the delivery's sentinel, which would then be written in front of its DMA block.
#include <gtest/gtest.h>

#include "driver/families/f2/device/input_rule.h"
#include "driver/forms/device/wide_input_rule.h"

namespace {

struct RuleCase {
  const char* name;
  ULONG transport;
  ULONG width;
  ULONG height;
  ULONG interlaced;
  bool shown;
};

constexpr RuleCase kCases[] = {
    // The wide geometry rule.
    {"4096x2160 progressive", 0, 4096, 2160, 0, true},
    {"4097 wide", 0, 4097, 1080, 0, false},
    {"2561 lines", 0, 1920, 2561, 0, false},
    {"1920x540 field", 0, 1920, 540, 1, true},
    {"720x288 field", 0, 720, 288, 1, true},
    {"720x240 field", 0, 720, 240, 1, true},
    {"1920x1080 field", 0, 1920, 1080, 1, false},
    {"1280x720 interlaced", 0, 1280, 720, 1, false},
    {"zero width", 0, 0, 1080, 0, false},
    {"zero height", 0, 1920, 0, 0, false},
    {"zero width at 480 lines", 0, 0, 480, 0, false},
    // The smallest inputs: every segment at least a line plus the sentinel long.
    {"4096x5: segments of 10240 bytes, lines of 8192", 0, 4096, 5, 0, true},
    {"4096x4: segments of one line", 0, 4096, 4, 0, false},
    {"640x7: segments of one unit", 0, 640, 7, 0, true},
    {"640x6: segments 0 to 2 empty", 0, 640, 6, 0, false},
    {"1920x5", 0, 1920, 5, 0, true},
    {"1920x2", 0, 1920, 2, 0, false},
    {"100x10", 0, 100, 10, 0, false},
    {"1x1", 0, 1, 1, 0, false},
    // Lines of 12 bits a pixel are shorter, so a segment of 8192 bytes holds a 4096-wide line and the sentinel.
    {"4096x4 at 12 bits a pixel", 1, 4096, 4, 0, true},
    {"4096x4 at 10 bits a pixel", 2, 4096, 4, 0, false},
    {"4096x2541 at 12 bits a pixel", 1, 4096, 2541, 0, false},
};

TEST(InputRule, AcceptedAndRefusedEdges) {
  for (const RuleCase& c : kCases) {
    EXPECT_EQ(family2::AcceptsInput(c.transport, c.width, c.height, c.interlaced), c.shown) << c.name;
  }
}

// The wide families' geometry rule on its own takes inputs family 2's layout then refuses.
TEST(WideInputRule, TakesGeometriesUpTo4096x2560AndThreeFieldSizes) {
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(4096, 2560, 0), 1);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(4096, 4, 0), 1);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(4097, 2560, 0), 0);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(4096, 2561, 0), 0);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(1920, 540, 1), 1);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(720, 288, 1), 1);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(720, 240, 1), 1);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(720, 576, 1), 0);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(0, 2160, 0), 0);
  EXPECT_EQ(forms::wide::IsSupportedInputFormat(3840, 0, 0), 0);
  EXPECT_FALSE(family2::AcceptsInput(0, 4096, 2560, 0));
}

}  // namespace
