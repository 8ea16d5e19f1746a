// Family 5's input rule (the wide families' inputs, as far as a frame of the board's transport fits the channel's
// block in front of its audio area) and the detected input format a check publishes from its reads.
#include <gtest/gtest.h>

#include <string>

#include "driver/families/f5/device/detected_format.h"
#include "driver/families/f5/device/input_rule.h"
#include "driver/forms/device/board_registers.h"

namespace {

namespace reg = forms::reg;

struct InputCase {
  ULONG transport, width, height, interlaced;
  bool accepted;
};

std::string NameOf(const InputCase& c) {
  return "T" + std::to_string(c.transport) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
         (c.interlaced ? "i" : "");
}

// Around each transport's largest frame: 13,590,528 bytes is 4096 x 1659 in YUY2 and 4096 x 2212 in the 12-bit
// transport; the 10-bit transport carries every wide input.
constexpr InputCase kInputs[] = {
    {0, 1920, 1080, 0, true},   {0, 1920, 540, 1, true},    {0, 720, 288, 1, true},    {0, 720, 240, 1, true},
    {0, 4096, 1659, 0, true},   {0, 4096, 1660, 0, false},  {0, 3840, 2160, 0, false}, {0, 2560, 1440, 0, true},
    {1, 3840, 2160, 0, true},   {1, 4096, 2160, 0, true},   {1, 4096, 2212, 0, true},  {1, 4096, 2213, 0, false},
    {1, 4096, 2560, 0, false},  {2, 4096, 2560, 0, true},   {2, 4097, 2560, 0, false}, {2, 4096, 2561, 0, false},
    {0, 1280, 360, 1, false},   {0, 1920, 1080, 1, false},  {0, 0, 1080, 0, false},    {0, 1920, 0, 0, false},
    // Parts too short to hold the delivery's sentinel a line in.
    {0, 4096, 3, 0, false},     {0, 4096, 4, 0, true},      {0, 32, 32, 0, false},     {0, 64, 64, 0, true},
};

TEST(Family5InputRule, TakesTheWideInputsWhoseFrameFitsTheBlock) {
  for (const InputCase& c : kInputs) {
    EXPECT_EQ(family5::AcceptsInput(c.transport, c.width, c.height, c.interlaced), c.accepted) << NameOf(c);
  }
}

// The word a check publishes is the accepted input's size, interlaced inputs counted in both fields, and 0 for every
// input the rule refuses: a size is never published for a channel that shows no picture.
TEST(Family5DetectedFormat, TheAcceptedInputsSizeWithFieldsCountedTwice) {
  constexpr ULONG ch = 2;
  for (const InputCase& c : kInputs) {
    const ULONG status = reg::InputPresentBit(ch) | (c.interlaced ? reg::InputInterlacedBit(ch) : 0);
    const ULONG size = c.height << 16 | c.width;
    const ULONG expected = c.accepted ? (c.interlaced ? 2 * c.height : c.height) << 16 | c.width : 0;
    EXPECT_EQ(family5::DetectedFormatOf(c.transport, ch, status, size, status), expected) << NameOf(c);
  }
  EXPECT_EQ(family5::DetectedFormatOf(0, ch, reg::InputPresentBit(ch) | reg::InputInterlacedBit(ch), 540u << 16 | 1920,
                                      reg::InputPresentBit(ch) | reg::InputInterlacedBit(ch)),
            0x04380780u);
}

// Reads that disagree or fail give 0; the bits of other channels changing between the reads do not matter.
TEST(Family5DetectedFormat, ReadsThatFailOrChangeBetweenTheTwoStatusReadsGiveZero) {
  constexpr ULONG ch = 1;
  constexpr ULONG size = 1080u << 16 | 1920;
  constexpr ULONG present = reg::InputPresentBit(ch);
  constexpr ULONG interlaced = reg::InputInterlacedBit(ch);
  const struct {
    const char* name;
    ULONG firstStatus, size, secondStatus, expected;
  } cases[] = {
      {"steady", present, size, present, 0x04380780},
      {"other channels change", present | 0x0501, size, present | 0x0004, 0x04380780},
      {"no signal", 0, size, 0, 0},
      {"signal only at the second read", 0, size, present, 0},
      {"signal lost between the reads", present, size, 0, 0},
      {"interlace changed between the reads", present, size, present | interlaced, 0},
      {"size read failed", present, reg::kAllOnes, present, 0},
      {"second status read failed", present, size, reg::kAllOnes, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(family5::DetectedFormatOf(0, ch, c.firstStatus, c.size, c.secondStatus), c.expected) << c.name;
  }
}

}  // namespace
