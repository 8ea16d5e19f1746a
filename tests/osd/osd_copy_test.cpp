// Copying a message frame into a stream buffer: rows at the buffer's pitch, black padding per format, alpha, and
// every refusal leaving the buffer untouched.
#include <gtest/gtest.h>

#include <vector>

#include "driver/lib/osd/osd_copy.h"
#include "tests/osd/osd_test_frame.h"

namespace {

using osd::OsdFormat;
using osd_test::FormatName;
using osd_test::kAllFormats;

// Runs the copy on small frames and compares the destination byte by byte with values worked out
// here. Sources come from SourceFrame, sized by PixelBytes, and destinations start out as this
// marker, so a byte that was never written can be told from one that was copied or padded.
// Successful copies must fill each row up to the pitch and stop at the stated size. Refused copies
// must leave the marker everywhere.
constexpr uint8_t kUntouched = 0xEE;

// For NV12 this is the luma plane alone, one byte per pixel; callers add the chroma as half as
// many bytes again or as half as many rows again. An unknown format also yields 1, which lets the
// refusal table size its buffers for it.
uint32_t PixelBytes(OsdFormat format) {
  return format == OsdFormat::Rgb32 ? 4 : format == OsdFormat::Rgb24 ? 3 : format == OsdFormat::Yuy2 ? 2 : 1;
}

// A packed source frame whose bytes are all different from their neighbours and from the padding values.
std::vector<uint8_t> SourceFrame(OsdFormat format, uint32_t width, uint32_t height) {
  size_t bytes = size_t{width} * height * PixelBytes(format);
  // A 6x4 NV12 frame has 24 luma bytes and 12 chroma bytes, 36 in all.
  if (format == OsdFormat::Nv12) bytes += bytes / 2;
  std::vector<uint8_t> source(bytes);
  // Values run from 30 to 90, clear of the padding (0, 16, 128), the forced alpha (255) and the
  // untouched marker (238), so no mix-up can pass as a match.
  for (size_t i = 0; i < bytes; ++i) source[i] = static_cast<uint8_t>(30 + i % 61);
  return source;
}

TEST(CopyOsdFrame, CopiesRowsToThePitchAndPadsThemWithBlack) {
  constexpr uint32_t kWidth = 6;
  constexpr uint32_t kHeight = 4;
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    const uint32_t row = kWidth * PixelBytes(format);
    // RGB32 gets 64 spare bytes per row, which is 16 whole pixels; the others get 10, for example
    // YUY2 with 12 bytes of picture in a pitch of 22.
    const uint32_t pitch = row + (format == OsdFormat::Rgb32 ? 64 : 10);
    // NV12 chroma follows as half as many rows at the same pitch: 4 luma rows and 2 chroma rows
    // make 6.
    const uint32_t rows = format == OsdFormat::Nv12 ? kHeight * 3 / 2 : kHeight;
    const std::vector<uint8_t> source = SourceFrame(format, kWidth, kHeight);
    // The 32 bytes past the size given to the call stay outside its reach and are checked at the
    // end.
    std::vector<uint8_t> destination(pitch * rows + 32, kUntouched);
    ASSERT_TRUE(osd::CopyOsdFrame(destination.data(), pitch * rows, source.data(),
                                  static_cast<ULONG>(source.size()), kWidth, kHeight, format, pitch, true));
    for (uint32_t y = 0; y < rows; ++y) {
      const bool chromaRow = y >= kHeight;
      for (uint32_t i = 0; i < pitch; ++i) {
        const uint8_t got = destination[y * pitch + i];
        uint8_t want;
        if (i < row) {
          want = source[y * row + i];
          // Alpha is forced only within the picture; the fourth bytes of the RGB32 padding stay 0.
          if (format == OsdFormat::Rgb32 && i % 4 == 3) want = 255;
        } else if (format == OsdFormat::Yuy2) {
          // A YUY2 row has an even byte count, so the padding starts on a luma byte and alternates
          // 16 and 128.
          want = (i - row) % 2 == 0 ? 16 : 128;
        } else if (format == OsdFormat::Nv12) {
          want = chromaRow ? 128 : 16;
        } else {
          want = 0;
        }
        ASSERT_EQ(got, want) << "row " << y << " byte " << i;
      }
    }
    for (size_t i = pitch * rows; i < destination.size(); ++i) ASSERT_EQ(destination[i], kUntouched);
  }
}

TEST(CopyOsdFrame, KeepsTheSourceAlphaUnlessAskedAndATightPitchIsAPlainCopy) {
  // The pitch of 20 is exactly 5 pixels of 4 bytes, so there is no padding, and with the alpha
  // flag off the two buffers must match in full.
  const std::vector<uint8_t> source = SourceFrame(OsdFormat::Rgb32, 5, 3);
  std::vector<uint8_t> destination(source.size(), kUntouched);
  ASSERT_TRUE(osd::CopyOsdFrame(destination.data(), static_cast<ULONG>(destination.size()), source.data(),
                                static_cast<ULONG>(source.size()), 5, 3, OsdFormat::Rgb32, 20, false));
  EXPECT_EQ(destination, source);
}

TEST(CopyOsdFrame, RefusesWithoutWritingAnything) {
  struct Case {
    const char* name;
    OsdFormat format;
    uint32_t width, height, pitch;
    int32_t sourceChange;       // bytes added to the exact source size
    int32_t destinationChange;  // bytes added to pitch x rows
    bool noSource, noDestination;
  };
  // Sizes are adjusted so that the named fault is what stands out. With a pitch of 11 against a
  // 12-byte row, for instance, 64 extra bytes keep the destination large enough for the picture,
  // leaving only the pitch to object to. In the last case 0x40000000 x 4 is 2^32, which wraps to 0
  // in 32 bits and would then seem to fit a pitch of 16.
  const Case cases[] = {
      {"no destination", OsdFormat::Rgb32, 4, 2, 16, 0, 0, false, true},
      {"no source", OsdFormat::Rgb32, 4, 2, 16, 0, 0, true, false},
      {"zero width", OsdFormat::Rgb32, 0, 2, 16, 0, 0, false, false},
      {"zero height", OsdFormat::Rgb32, 4, 0, 16, 0, 0, false, false},
      {"zero pitch", OsdFormat::Rgb32, 4, 2, 0, 0, 64, false, false},
      {"unknown format", static_cast<OsdFormat>(4), 4, 2, 16, 0, 0, false, false},
      {"odd YUY2 width", OsdFormat::Yuy2, 3, 2, 8, 0, 0, false, false},
      {"odd NV12 width", OsdFormat::Nv12, 3, 2, 4, 0, 0, false, false},
      {"odd NV12 height", OsdFormat::Nv12, 4, 3, 4, 0, 0, false, false},
      {"pitch below a row", OsdFormat::Rgb24, 4, 2, 11, 0, 64, false, false},
      {"source a byte short", OsdFormat::Rgb24, 4, 2, 12, -1, 0, false, false},
      {"destination a byte short", OsdFormat::Yuy2, 4, 2, 10, 0, -1, false, false},
      {"NV12 source without its chroma", OsdFormat::Nv12, 4, 2, 4, -4, 0, false, false},
      {"NV12 destination without its chroma", OsdFormat::Nv12, 4, 2, 6, 0, -6, false, false},
      {"a row longer than 32 bits", OsdFormat::Rgb32, 0x40000000, 1, 16, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t rows = c.format == OsdFormat::Nv12 ? c.height * 3 / 2 : c.height;
    // The huge width gets a token 64 bytes, since its real source would take 4 GiB.
    const size_t exactSource =
        c.width >= 0x40000000 ? 64 : static_cast<size_t>(c.width) * PixelBytes(c.format) * rows;
    // Both vectors are 64 bytes larger than the exact sizes, so a copy that wrongly goes ahead in
    // the short-buffer cases still lands in owned memory and shows up as changed bytes.
    std::vector<uint8_t> source(exactSource + 64, 0x11);
    std::vector<uint8_t> destination(c.pitch * rows + 64, kUntouched);
    // The sum is made in signed 64 bits so that a negative change subtracts before the result is
    // narrowed.
    const ULONG sourceBytes = static_cast<ULONG>(static_cast<int64_t>(exactSource) + c.sourceChange);
    const ULONG destinationBytes = static_cast<ULONG>(static_cast<int64_t>(c.pitch) * rows + c.destinationChange);
    EXPECT_FALSE(osd::CopyOsdFrame(c.noDestination ? nullptr : destination.data(), destinationBytes,
                                   c.noSource ? nullptr : source.data(), sourceBytes, c.width, c.height, c.format,
                                   c.pitch, true));
    for (uint8_t b : destination) ASSERT_EQ(b, kUntouched);
  }
}

}  // namespace
