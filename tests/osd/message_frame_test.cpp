// Message frames: the texts for each reason, the link-status count, and the finished frame in every format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/lib/osd/message_frame.h"
#include "driver/lib/osd/osd_copy.h"
#include "tests/osd/osd_test_frame.h"

namespace {

using osd::MessageFacts;
using osd::MessageReason;
using osd::OsdFormat;
using osd_test::FormatName;
using osd_test::kAllFormats;
using osd_test::TestFrame;

// Checks a message from the chosen reason to the picture copied out. Text checks go through
// Format, which hands the same facts and a caller-owned frame counter to the formatter, so
// successive calls show how the counter moves. The frame check draws into a pre-filled TestFrame,
// inspects each pixel, then passes the RGB32 result on to the copy routine.
constexpr MessageFacts kFacts = {5, 4, 1920, 540, 1280, -720};

std::string Format(MessageReason reason, LONG* frames) {
  char text[osd::kMessageTextBytes];
  std::memset(text, 'x', sizeof text);
  osd::FormatMessageText(reason, kFacts, frames, text);
  const std::string result(text);
  // The buffer was filled with 'x', so this proves that the formatter clears everything from the
  // terminator to the end, not just one byte.
  for (size_t i = result.size(); i < sizeof text; ++i) EXPECT_EQ(text[i], 0) << "byte " << i;
  return result;
}

TEST(MessageText, NoSignalNamesTheLinkForFourHundredFramesThenSaysNoVideo) {
  LONG frames = 0;
  for (int i = 0; i < osd::kLinkStatusFrames; ++i) ASSERT_EQ(Format(MessageReason::NoSignal, &frames), "No Video:PCIE(5G-X4)");
  EXPECT_EQ(frames, osd::kLinkStatusFrames);
  EXPECT_EQ(Format(MessageReason::NoSignal, &frames), "No Video");
  EXPECT_EQ(frames, osd::kLinkStatusFrames);
}

TEST(MessageText, OtherReasonsLeaveTheLinkCountAlone) {
  // Starting from 7 rather than 0 means that both a reset and an increment would show.
  LONG frames = 7;
  EXPECT_EQ(Format(MessageReason::HdcpProtected, &frames), "HDCP Protection");
  EXPECT_EQ(Format(MessageReason::NoPicture, &frames), "IN[1920X540]->[1280X-720]");
  EXPECT_EQ(frames, 7);
}

TEST(MessageFrame, IsBlackWithTheTextCentredAndCopiesWithOpaqueAlpha) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 640, 480);
    osd::DrawMessageFrame(frame.canvas(), frame.data(), 640, 480, format, "No Video");
    const bool rgb = format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24;
    uint32_t wrong = 0;
    uint32_t lit = 0;
    for (uint32_t y = 0; y < 480; ++y) {
      for (uint32_t x = 0; x < 640; ++x) {
        // "No Video" is 180 units wide: at 480 / 9 = 53 lines it takes 180 x 53 / 52 = 183 pixels,
        // so the box starts at (640 - 183) / 2 = 228 and (480 - 53) / 2 = 213.
        const bool inBox = x >= 228 && x < 228 + 183 && y >= 213 && y < 213 + 53;
        const uint8_t* p = frame.PixelBytes(x, y);
        lit += p[0] > (rgb ? 0 : 16) ? 1 : 0;
        // Black is 0 in RGB and 16 in luma; the pre-fill is neither, so a pixel left undrawn
        // outside the box counts as wrong.
        if (!inBox && p[0] != (rgb ? 0 : 16)) ++wrong;
        if (rgb && (p[1] != p[0] || p[2] != p[0])) ++wrong;
        if (!rgb && frame.Chroma(x, y) != std::make_pair(uint8_t{128}, uint8_t{128})) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(lit, 1000u);

    if (format != OsdFormat::Rgb32) continue;
    std::vector<uint8_t> stream(640 * 4 * 480, 0);
    ASSERT_TRUE(osd::CopyOsdFrame(stream.data(), static_cast<ULONG>(stream.size()), frame.data(),
                                  static_cast<ULONG>(frame.frameBytes()), 640, 480, format, 640 * 4, true));
    for (size_t alpha = 3; alpha < stream.size(); alpha += 4) ASSERT_EQ(stream[alpha], 255);
  }
}

}  // namespace
