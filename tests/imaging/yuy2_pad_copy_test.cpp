// Tests of the padded YUY2 copy against a reference written here: each row's pixels, then 16, 128, 16, ... to the
// pitch, exactly height rows into a buffer that ends at a guard page.
#include "driver/lib/imaging/yuy2_pad_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xEE;

Bytes ReferencePadded(const Bytes& source, int width, int height, int pitch) {
  const size_t rowBytes = 2 * static_cast<size_t>(width);
  Bytes out;
  for (int r = 0; r < height; ++r) {
    out.insert(out.end(), &source[r * rowBytes], &source[r * rowBytes] + rowBytes);
    for (size_t j = rowBytes; j < static_cast<size_t>(pitch); ++j) out.push_back(j % 2 == 0 ? 16 : 128);
  }
  return out;
}

TEST(CopyYuy2RowsPadded, CopiesEachRowAndFillsItsTailWithBlack) {
  struct Case {
    const char* name;
    int width, height, pitch;  // pitch 0: tight
  };
  const Case cases[] = {
      {"1920 x 1080 at a pitch 8 bytes longer: every row ends 16, 128, 16, 128, 16, 128, 16, 128", 1920, 1080, 3848},
      {"1920 x 1080 tight", 1920, 1080, 0},
      {"1920 x 1080 at exactly the row", 1920, 1080, 3840},
      {"1280 x 720 into 4096-byte rows", 1280, 720, 4096},
      {"an odd pitch: the tail ends on a luma byte", 6, 5, 17},
      {"an odd width", 7, 3, 20},
      {"one pixel", 1, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int pitch = c.pitch > 0 ? c.pitch : 2 * c.width;
    const Bytes bytes = RandomBytes(2 * static_cast<size_t>(c.width) * c.height, c.width + c.pitch);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    GuardedBuffer out(static_cast<size_t>(pitch) * c.height);
    out.Fill(kUntouched);
    imaging::CopyYuy2RowsPadded(source.data(), out.data(), c.width, c.height, c.pitch);
    EXPECT_TRUE(out.Bytes() == ReferencePadded(bytes, c.width, c.height, pitch));
  }
}

TEST(CopyYuy2RowsPadded, RefusalsWriteNothing) {
  const Bytes source(2 * 8 * 4, 0x55);
  GuardedBuffer out(2 * 8 * 4);
  struct Case {
    const uint8_t* source;
    uint8_t* destination;
    int width, height, pitch;
  };
  const Case cases[] = {{nullptr, out.data(), 8, 4, 16},      {source.data(), nullptr, 8, 4, 16},
                        {source.data(), out.data(), 0, 4, 16}, {source.data(), out.data(), 8, 0, 16},
                        {source.data(), out.data(), 8, 4, 15}, {source.data(), out.data(), 0x40000000, 1, 0}};
  for (const Case& c : cases) {
    out.Fill(kUntouched);
    imaging::CopyYuy2RowsPadded(c.source, c.destination, c.width, c.height, c.pitch);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), kUntouched)) << c.width << " x " << c.height << " pitch " << c.pitch;
  }
}

}  // namespace
