// Tests of the two-part frame joins: rows that straddle the parts, line doubling, pitches and refused lengths.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "driver/lib/imaging/part_join.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using Bytes = std::vector<uint8_t>;

struct Parts {
  Bytes first, second;  // each longer than its length, as a part buffer is
  uint32_t firstLength, secondLength;
  Bytes joined;
};

Parts MakeParts(uint32_t firstLength, uint32_t secondLength, uint32_t seed) {
  Parts p{RandomBytes(firstLength + 4096, seed), RandomBytes(secondLength + 4096, seed + 1), firstLength, secondLength,
          {}};
  p.joined.assign(p.first.begin(), p.first.begin() + firstLength);
  p.joined.insert(p.joined.end(), p.second.begin(), p.second.begin() + secondLength);
  return p;
}

TEST(PartJoin, RowsComeFromTheJoinedPartsWhereverTheBoundaryFalls) {
  struct Case {
    const char* name;
    int rowBytes, rows;  // field lines when doubled
    uint32_t firstLength;
    bool doubled;
    int pitch;  // 0: tight
  };
  const Case cases[] = {
      // 1920x1080 progressive: half the frame rounded down to 2048 bytes, the rest in the second part
      {"1080p tight", 3840, 1080, 2072576, false, 0},
      {"1080p pitched", 3840, 1080, 2072576, false, 4096},
      {"boundary on a row", 64, 9, 64 * 4, false, 80},
      {"everything in the second part", 64, 9, 0, false, 0},
      {"a packed frame as one row", 2880 * 3 / 2 * 8, 1, 2048, false, 0},
      // 720x240 fields: line 119 straddles, 672 bytes in the first part and 768 in the second
      {"720x240 fields", 1440, 240, 172032, true, 0},
      {"720x240 fields pitched", 1440, 240, 172032, true, 1536},
      {"fields, boundary on a line", 16, 5, 32, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t row = static_cast<size_t>(c.rowBytes);
    const uint32_t total = static_cast<uint32_t>(row * c.rows);
    const Parts p = MakeParts(c.firstLength, total - c.firstLength, total);
    const size_t pitch = c.pitch > 0 ? static_cast<size_t>(c.pitch) : row;
    const size_t outRows = c.doubled ? 2 * c.rows : c.rows;
    // The last row ends at the guard page, one more row beyond the written ones is a canary.
    GuardedBuffer out(pitch * outRows + row);
    out.Fill(0xEE);
    const bool joined =
        c.doubled ? imaging::JoinFieldPartsLineDoubled(p.first.data(), p.firstLength, p.second.data(), p.secondLength,
                                                       out.data(), c.rowBytes, c.rows, c.pitch)
                  : imaging::JoinFrameParts(p.first.data(), p.firstLength, p.second.data(), p.secondLength, out.data(),
                                            c.rowBytes, c.rows, c.pitch);
    ASSERT_TRUE(joined);
    Bytes expected(out.size(), 0xEE);
    for (size_t r = 0; r < outRows; ++r) {
      const size_t line = c.doubled ? r / 2 : r;
      memcpy(&expected[r * pitch], &p.joined[line * row], row);
    }
    EXPECT_TRUE(out.Bytes() == expected);
  }
}

TEST(PartJoin, StraddlingFieldLineIsAssembledFromBothParts) {
  // 720x240 fields: 119 whole lines and 672 bytes in the first part, so line 119 (rows 238 and 239) is the first
  // part's last 672 bytes followed by the second part's first 768 bytes, and line 120 starts at the second part's
  // byte 768.
  const Parts p = MakeParts(172032, 1440 * 240 - 172032, 7);
  Bytes out(1440 * 480);
  ASSERT_TRUE(imaging::JoinFieldPartsLineDoubled(p.first.data(), p.firstLength, p.second.data(), p.secondLength,
                                                 out.data(), 1440, 240, 0));
  for (size_t r : {238, 239}) {
    EXPECT_EQ(0, memcmp(&out[r * 1440], &p.first[119 * 1440], 672)) << r;
    EXPECT_EQ(0, memcmp(&out[r * 1440 + 672], &p.second[0], 768)) << r;
  }
  EXPECT_EQ(0, memcmp(&out[240 * 1440], &p.second[768], 1440));
}

TEST(PartJoin, RefusalsWriteNothing) {
  const Parts p = MakeParts(4 * 64 + 16, 5 * 64 - 16, 3);  // 9 rows of 64 bytes
  struct Case {
    const char* name;
    uint32_t firstLength, secondLength;
    int rowBytes, rows, pitch;
  };
  const Case cases[] = {
      {"second part one row too long", p.firstLength, p.secondLength + 64, 64, 9, 0},
      {"second part one row short", p.firstLength, p.secondLength - 64, 64, 9, 0},
      {"a byte short", p.firstLength - 1, p.secondLength, 64, 9, 0},
      {"a pitch below the row", p.firstLength, p.secondLength, 64, 9, 63},
      {"no rows", p.firstLength, p.secondLength, 64, 0, 0},
      {"empty rows", p.firstLength, p.secondLength, 0, 9, 0},
  };
  Bytes out(64 * 2 * 11, 0xEE);
  for (const Case& c : cases) {
    EXPECT_FALSE(imaging::JoinFrameParts(p.first.data(), c.firstLength, p.second.data(), c.secondLength, out.data(),
                                         c.rowBytes, c.rows, c.pitch))
        << c.name;
    EXPECT_FALSE(imaging::JoinFieldPartsLineDoubled(p.first.data(), c.firstLength, p.second.data(), c.secondLength,
                                                    out.data(), c.rowBytes, c.rows, c.pitch))
        << c.name;
  }
  EXPECT_FALSE(imaging::JoinFrameParts(nullptr, p.firstLength, p.second.data(), p.secondLength, out.data(), 64, 9, 0));
  EXPECT_FALSE(imaging::JoinFrameParts(p.first.data(), p.firstLength, nullptr, p.secondLength, out.data(), 64, 9, 0));
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

}  // namespace
