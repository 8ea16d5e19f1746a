// Family 3's input rule as one table: the standard-definition geometries it takes, the ones it shows as no signal
// (zero sizes among them), the 1920 x 540 field that keeps the previous geometry, and the smallest frames whose two
// parts still hold the delivery's sentinel.
#include <gtest/gtest.h>

#include <ostream>

#include "driver/families/f3/device/input_rule.h"

namespace family3 {

void PrintTo(InputVerdict verdict, std::ostream* out) {
  *out << (verdict == InputVerdict::Accepted ? "accepted" : verdict == InputVerdict::Refused ? "refused" : "kept");
}

}  // namespace family3

namespace {

using family3::InputVerdict;
using family3::JudgeInput;

constexpr InputVerdict kTaken = InputVerdict::Accepted;
constexpr InputVerdict kNoSignal = InputVerdict::Refused;
constexpr InputVerdict kKept = InputVerdict::KeepPrevious;

struct RuleCase {
  const char* name;
  ULONG transport;
  ULONG width;
  ULONG height;
  ULONG interlaced;
  InputVerdict verdict;
};

constexpr RuleCase kCases[] = {
    // Progressive up to 1024 x 768.
    {"1024x768", 0, 1024, 768, 0, kTaken},
    {"1024x769", 0, 1024, 769, 0, kNoSignal},
    {"1025x768", 0, 1025, 768, 0, kNoSignal},
    {"800x600", 0, 800, 600, 0, kTaken},
    {"720x576", 0, 720, 576, 0, kTaken},
    {"720x480", 1, 720, 480, 0, kTaken},
    {"640x480", 2, 640, 480, 0, kTaken},
    {"1920x1080", 0, 1920, 1080, 0, kNoSignal},
    {"1920x540 progressive", 0, 1920, 540, 0, kNoSignal},
    // An input without a picture: delivery would divide by a line length of 0.
    {"zero width", 0, 0, 480, 0, kNoSignal},
    {"zero height", 0, 720, 0, 0, kNoSignal},
    {"zero both", 0, 0, 0, 0, kNoSignal},
    {"zero-height field", 0, 720, 0, 1, kNoSignal},
    // Fields: 720 x 288 and 720 x 240 only; 1920 x 540 keeps what the channel had.
    {"720x288 field", 0, 720, 288, 1, kTaken},
    {"720x240 field", 1, 720, 240, 1, kTaken},
    {"720x240 field, 10 bits a pixel", 2, 720, 240, 1, kTaken},
    {"1920x540 field", 0, 1920, 540, 1, kKept},
    {"1920x540 field, 12 bits a pixel", 1, 1920, 540, 1, kKept},
    {"720x576 field", 0, 720, 576, 1, kNoSignal},
    {"720x480 field", 0, 720, 480, 1, kNoSignal},
    {"640x240 field", 0, 640, 240, 1, kNoSignal},
    {"1920x1080 field", 0, 1920, 1080, 1, kNoSignal},
    // The smallest frames: each part at least two lines long, so that the sentinel a line into it stays inside.
    {"1024x4: parts of two lines", 0, 1024, 4, 0, kTaken},
    {"1024x3: first part of one line", 0, 1024, 3, 0, kNoSignal},
    {"1024x6 at 12 bits a pixel", 1, 1024, 6, 0, kTaken},
    {"1024x5 at 12 bits a pixel", 1, 1024, 5, 0, kNoSignal},
    {"16x16: an empty first part", 0, 16, 16, 0, kNoSignal},
    {"1x1", 0, 1, 1, 0, kNoSignal},
};

TEST(Family3InputRule, TakenRefusedAndKept) {
  for (const RuleCase& c : kCases) {
    EXPECT_EQ(JudgeInput(c.transport, c.width, c.height, c.interlaced), c.verdict) << c.name;
  }
}

}  // namespace
