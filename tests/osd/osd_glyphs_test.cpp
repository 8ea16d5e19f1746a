// The message-frame font: the advances the layout is measured with, and ink where a glyph should have it.
#include <gtest/gtest.h>

#include "driver/lib/osd/osd_glyphs.h"

namespace {

// Looks up glyph widths and coverage cells by character code minus the first character, and holds
// them to the numbers that the box positions in the text tests rest on. Characters passed here
// must lie within the table, as the index is not checked.
ULONG Advance(char c) { return osd::OsdGlyphAdvance[c - osd::kOsdFirstCharacter]; }

ULONG Measure(const char* text) {
  ULONG sum = 0;
  for (; *text != 0; ++text) sum += Advance(*text);
  return sum;
}

TEST(OsdGlyphs, AdvancesTheLayoutIsMeasuredWith) {
  struct Row {
    const char* characters;
    ULONG advance;
  };
  const Row rows[] = {
      {" :", 12}, {"!I", 14}, {"0123456789", 23}, {"-", 17}, {"()[]", 16}, {">A", 28}, {"D", 29}, {"H", 30},
      {"M", 37},  {"N", 31},  {"V", 27},          {"W", 39}, {"X", 26},    {"e", 22},  {"i", 13}, {"m", 35},
      {"o", 25},
  };
  for (const Row& row : rows)
    for (const char* c = row.characters; *c != 0; ++c) EXPECT_EQ(Advance(*c), row.advance) << "'" << *c << "'";
  // Whole strings also cover letters missing from the rows above: the known glyphs of "No Video"
  // add up to 155, which leaves 25 for 'd'.
  EXPECT_EQ(Measure("No Video"), 180u);
  EXPECT_EQ(Measure("HDCP Protection"), 326u);
  EXPECT_EQ(Measure("IN[1920X1080]->[1080X1920]"), 574u);
  for (ULONG i = 0; i < osd::kOsdGlyphCount; ++i) {
    EXPECT_GE(osd::OsdGlyphAdvance[i], 12) << i;
    EXPECT_LE(osd::OsdGlyphAdvance[i], 39) << i;
  }
}

TEST(OsdGlyphs, OnlyTheSpaceHasNoInk) {
  for (ULONG i = 0; i < osd::kOsdGlyphCount; ++i) {
    const UCHAR* cell = osd::OsdGlyphs + i * osd::kOsdCellBytes;
    // Sums the coverage of the whole cell; a visible glyph must exceed the equivalent of eight
    // fully covered pixels.
    ULONG ink = 0;
    for (ULONG j = 0; j < osd::kOsdCellBytes; ++j) ink += cell[j];
    if (i == 0)
      EXPECT_EQ(ink, 0u);
    else
      EXPECT_GT(ink, 255u * 8) << "character 0x" << std::hex << i + osd::kOsdFirstCharacter;
  }
}

}  // namespace
