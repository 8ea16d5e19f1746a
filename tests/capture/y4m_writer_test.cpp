// .y4m files: the stream header for each format and rate, and the planes each pixel layout becomes, on tiny frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/capture/y4m_writer.h"

namespace capture_tool {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Y4m, HeaderNamesSizeExactRateAndChromaOfEachFormat) {
  struct Case {
    FrameLayout layout;
    int64_t interval;
    uint32_t every;
    const char* header;
  };
  const Case cases[] = {
      {{PixelFormat::kYuy2, 1920, 1080}, 166666, 1, "YUV4MPEG2 W1920 H1080 F60:1 Ip A1:1 C422\n"},
      {{PixelFormat::kNv12, 1280, 720}, 166833, 1, "YUV4MPEG2 W1280 H720 F60000:1001 Ip A1:1 C420mpeg2\n"},
      {{PixelFormat::kRgb32, 640, 480, true}, 333333, 1, "YUV4MPEG2 W640 H480 F30:1 Ip A1:1 C444\n"},
      {{PixelFormat::kRgb24, 720, 576}, 400000, 1, "YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C444\n"},
      {{PixelFormat::kYuy2, 1920, 1080}, 166666, 6, "YUV4MPEG2 W1920 H1080 F10:1 Ip A1:1 C422\n"},
      {{PixelFormat::kYuy2, 1920, 1080}, 166833, 4, "YUV4MPEG2 W1920 H1080 F15000:1001 Ip A1:1 C422\n"},
      {{PixelFormat::kYuy2, 720, 480}, 200000, 3, "YUV4MPEG2 W720 H480 F50:3 Ip A1:1 C422\n"},
      // Not a nominal rate: 10^7 / interval, reduced.
      {{PixelFormat::kYuy2, 64, 48}, 123000, 1, "YUV4MPEG2 W64 H48 F10000:123 Ip A1:1 C422\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(Y4mStreamHeader(c.layout, KeepEvery(RateOfInterval(c.interval), c.every)), c.header);
  }
}

TEST(Y4m, PlanesTakeEachLayoutApartTopRowFirst) {
  struct Case {
    const char* name;
    FrameLayout layout;
    Bytes frame;
    Bytes planes;  // Y, then U, then V
  };
  const Case cases[] = {
      // 4x2 YUY2: Y0 U Y1 V per pair of pixels.
      {"YUY2",
       {PixelFormat::kYuy2, 4, 2},
       {10, 100, 11, 200, 12, 101, 13, 201, 20, 102, 21, 202, 22, 103, 23, 203},
       {10, 11, 12, 13, 20, 21, 22, 23, 100, 101, 102, 103, 200, 201, 202, 203}},
      // 4x2 NV12: the luma plane, then one row of U, V pairs for both rows.
      {"NV12", {PixelFormat::kNv12, 4, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93}, {1, 2, 3, 4, 5, 6, 7, 8, 90, 92, 91, 93}},
      // 2x2 RGB32 stored bottom-up (B, G, R, X): the last row in memory is the top of the picture. White, black on
      // top; red, blue below.
      {"RGB32 bottom-up",
       {PixelFormat::kRgb32, 2, 2, true},
       {0, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0},
       {235, 16, 82, 41, 128, 128, 90, 240, 128, 128, 240, 110}},
      // 2x1 RGB24 top-down, each row padded to 4 bytes: green, grey 128.
      {"RGB24 padded row", {PixelFormat::kRgb24, 2, 1}, {0, 255, 0, 128, 128, 128, 0xEE, 0xEE}, {144, 126, 54, 128, 34, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.frame.size(), c.layout.ImageBytes());
    Bytes planes;
    ToY4mPlanes(c.layout, c.frame.data(), planes);
    EXPECT_EQ(planes, c.planes);
  }
}

TEST(Y4m, TheFileIsTheHeaderThenAFrameRecordPerFrame) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "y4m_writer_test.y4m").string();
  const FrameLayout layout{PixelFormat::kNv12, 4, 2};
  const Bytes first = {1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93};
  const Bytes second = {9, 9, 9, 9, 9, 9, 9, 9, 128, 128, 128, 128};
  {
    Y4mWriter writer(path, layout, Fraction{60, 1});
    ASSERT_EQ(writer.Error(), "");
    EXPECT_TRUE(writer.WriteFrame(first.data()));
    EXPECT_TRUE(writer.WriteFrame(second.data()));
    // The stream delivered at 30 fps, not the 60 it negotiated: the header says so, in the room it kept.
    EXPECT_TRUE(writer.Close(Fraction{30, 1}));
    EXPECT_EQ(writer.Frames(), 2u);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string expected = std::string("YUV4MPEG2 W4 H2 F30:1 Ip A1:1 C420mpeg2 X______________________\n") + "FRAME\n" +
                               std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x5A\x5C\x5B\x5D", 12) + "FRAME\n" +
                               std::string("\x09\x09\x09\x09\x09\x09\x09\x09\x80\x80\x80\x80", 12);
  EXPECT_EQ(file, expected);
  std::filesystem::remove(path);
}

TEST(Y4m, ThePaddedHeaderKeepsItsLengthForAnyRate) {
  const FrameLayout layout{PixelFormat::kYuy2, 1920, 1080};
  const size_t length = Y4mStreamHeader(layout, Fraction{1, 1}).size() + 24;
  for (const Fraction rate : {Fraction{1, 1}, Fraction{60000, 1001}, Fraction{4294967295u, 4294967295u}}) {
    const std::string header = Y4mPaddedHeader(layout, rate, length);
    ASSERT_EQ(header.size(), length);
    EXPECT_EQ(header.rfind(Y4mStreamHeader(layout, rate).substr(0, Y4mStreamHeader(layout, rate).size() - 1) + " X", 0), 0u);
    EXPECT_EQ(header.back(), '\n');
  }
  EXPECT_EQ(Y4mPaddedHeader(layout, Fraction{60, 1}, 20), "") << "no room";
}

TEST(Y4m, AFileThatCannotBeCreatedSaysSo) {
  Y4mWriter writer((std::filesystem::path(::testing::TempDir()) / "no such folder" / "x.y4m").string(),
                   FrameLayout{PixelFormat::kYuy2, 2, 2}, Fraction{60, 1});
  EXPECT_NE(writer.Error().find("cannot create"), std::string::npos);
  const Bytes frame(8, 0);
  EXPECT_FALSE(writer.WriteFrame(frame.data()));
  EXPECT_FALSE(writer.Close());
}

}  // namespace
}  // namespace capture_tool
