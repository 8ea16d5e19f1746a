// PNG files without a compression library: the checksums against published values, and files read back chunk by
// chunk with every CRC, the zlib framing, the stored blocks and the Adler-32 checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/capture/png_writer.h"

namespace capture_tool {
namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t* Text(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

TEST(PngChecksums, MatchThePublishedCheckValues) {
  EXPECT_EQ(Crc32(Text("123456789"), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(Text("IEND"), 4), 0xAE426082u);  // every PNG's last four bytes
  EXPECT_EQ(Adler32(Text("Wikipedia"), 9), 0x11E60398u);
  EXPECT_EQ(Adler32(nullptr, 0), 1u);
  // Continuing a checksum equals checksumming the whole.
  EXPECT_EQ(Crc32(Text("6789"), 4, Crc32(Text("12345"), 5)), 0xCBF43926u);
  EXPECT_EQ(Adler32(Text("pedia"), 5, Adler32(Text("Wiki"), 4)), 0x11E60398u);
  // Long runs of 0xFF stress the deferred modulo of Adler-32.
  const Bytes ones(100000, 0xFF);
  uint32_t a = 1, b = 0;
  for (uint8_t byte : ones) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(Adler32(ones.data(), ones.size()), (b << 16) | a);
}

uint32_t BigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

struct DecodedPng {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colourType = 0, interlace = 0;
  std::vector<std::string> chunkTypes;
  size_t storedBlocks = 0;
  Bytes raw;  // the filtered scanlines
};

// Reads a PNG whose IDAT data is a zlib stream of stored blocks, failing the test at the first thing out of place.
DecodedPng Decode(const Bytes& png) {
  DecodedPng out;
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
  Bytes zlib;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian(&png[at]);
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    EXPECT_LE(at + 12 + length, png.size()) << type;
    const uint8_t* data = &png[at + 8];
    EXPECT_EQ(BigEndian(data + length), Crc32(&png[at + 4], length + 4)) << "CRC of " << type;
    out.chunkTypes.push_back(type);
    if (type == "IHDR") {
      EXPECT_EQ(length, 13u);
      out.width = BigEndian(data);
      out.height = BigEndian(data + 4);
      out.bitDepth = data[8];
      out.colourType = data[9];
      EXPECT_EQ(data[10], 0) << "compression method";
      EXPECT_EQ(data[11], 0) << "filter method";
      out.interlace = data[12];
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), data, data + length);
    }
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "nothing after the last chunk";

  EXPECT_GE(zlib.size(), 6u);
  EXPECT_EQ(zlib[0] & 0x0F, 8) << "deflate";
  EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0) << "header check bits";
  EXPECT_EQ(zlib[1] & 0x20, 0) << "no preset dictionary";
  size_t z = 2;
  bool last = false;
  while (!last && z + 5 <= zlib.size()) {
    last = (zlib[z] & 1) != 0;
    EXPECT_EQ((zlib[z] >> 1) & 3, 0) << "stored block";
    const uint16_t len = static_cast<uint16_t>(zlib[z + 1] | zlib[z + 2] << 8);
    const uint16_t nlen = static_cast<uint16_t>(zlib[z + 3] | zlib[z + 4] << 8);
    EXPECT_EQ(static_cast<uint16_t>(~len), nlen);
    EXPECT_LE(z + 5 + len, zlib.size());
    out.raw.insert(out.raw.end(), zlib.begin() + static_cast<long>(z + 5), zlib.begin() + static_cast<long>(z + 5 + len));
    z += 5 + len;
    ++out.storedBlocks;
  }
  EXPECT_TRUE(last) << "the stream ends with a final block";
  EXPECT_EQ(z + 4, zlib.size()) << "the Adler-32 ends the stream";
  if (z + 4 <= zlib.size()) EXPECT_EQ(BigEndian(&zlib[z]), Adler32(out.raw.data(), out.raw.size()));
  return out;
}

TEST(PngWriter, ATinyPictureReadsBackRowByRow) {
  // 3 x 2: red, green, blue over white, black, grey.
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  const DecodedPng png = Decode(EncodePngRgb(3, 2, rgb.data()));
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 2) << "truecolour";
  EXPECT_EQ(png.interlace, 0);
  EXPECT_EQ(png.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(png.storedBlocks, 1u);
  Bytes expected = {0};  // filter type None before each row
  expected.insert(expected.end(), rgb.begin(), rgb.begin() + 9);
  expected.push_back(0);
  expected.insert(expected.end(), rgb.begin() + 9, rgb.end());
  EXPECT_EQ(png.raw, expected);
}

TEST(PngWriter, ScanlinesLongerThanOneStoredBlockSpanSeveral) {
  // 200 x 120: 120 rows of 601 bytes, 72120 bytes in all, more than a stored block's 65535.
  const uint32_t width = 200, height = 120;
  Bytes rgb(size_t{width} * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 601);
  const DecodedPng png = Decode(EncodePngRgb(width, height, rgb.data()));
  EXPECT_EQ(png.storedBlocks, 2u);
  ASSERT_EQ(png.raw.size(), size_t{height} * (width * 3 + 1));
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &png.raw[size_t{y} * (width * 3 + 1)];
    ASSERT_EQ(row[0], 0) << y;
    ASSERT_EQ(std::memcmp(row + 1, &rgb[size_t{y} * width * 3], width * 3), 0) << y;
  }
}

}  // namespace
}  // namespace capture_tool
