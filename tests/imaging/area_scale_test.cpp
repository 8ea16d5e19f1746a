// Tests of the area downscaler: every path against one exact-area reference, the worked examples, the tables.
#include "driver/lib/imaging/area_scale.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "driver/lib/imaging/area_divide.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

// The exact area average, from its definition. Along an axis reduced from `in` to `out` samples, output o covers
// [o x in, (o + 1) x in) and source sample s covers [s x out, (s + 1) x out); its weight is the overlap. An axis that
// is not reduced takes the nearest sample below, weight 1. The result is the weighted mean rounded half up.
struct AxisWeights {
  // Output o weighs source samples first[o], first[o] + 1, ... with weight[o][0], weight[o][1], ... (count[o] of them).
  std::vector<int> first, count;
  std::vector<std::vector<int64_t>> weight;
};

AxisWeights Axis(int in, int out) {
  AxisWeights axis{std::vector<int>(out), std::vector<int>(out), std::vector<std::vector<int64_t>>(out)};
  for (int o = 0; o < out; ++o) {
    if (out >= in) {
      axis.first[o] = static_cast<int>(static_cast<int64_t>(o) * in / out);
      axis.weight[o] = {1};
    } else {
      const int64_t begin = static_cast<int64_t>(o) * in, end = begin + in;
      axis.first[o] = -1;
      for (int s = static_cast<int>(begin / out); s < in && static_cast<int64_t>(s) * out < end; ++s) {
        const int64_t lo = std::max(begin, static_cast<int64_t>(s) * out);
        const int64_t hi = std::min(end, static_cast<int64_t>(s + 1) * out);
        if (hi <= lo) continue;
        if (axis.first[o] < 0) axis.first[o] = s;
        axis.weight[o].push_back(hi - lo);
      }
    }
    axis.count[o] = static_cast<int>(axis.weight[o].size());
  }
  return axis;
}

// One plane of a YUY2 frame: `planeIn` samples per source row, `stride` bytes apart from byte `offset`.
void ExactPlane(const Bytes& source, int W, int H, int h, int planeIn, int planeOut, int stride, int offset, Bytes& out,
                int pitch) {
  const AxisWeights rows = Axis(H, h), columns = Axis(planeIn, planeOut);
  const uint8_t* frame = source.data() + offset;
  for (int i = 0; i < h; ++i) {
    const int64_t* wy = rows.weight[i].data();
    for (int x = 0; x < planeOut; ++x) {
      const int64_t* wx = columns.weight[x].data();
      int64_t sum = 0, total = 0;
      for (int r = 0; r < rows.count[i]; ++r) {
        const uint8_t* samples =
            frame + static_cast<size_t>(rows.first[i] + r) * 2 * W + static_cast<size_t>(columns.first[x]) * stride;
        for (int s = 0; s < columns.count[x]; ++s) {
          sum += wy[r] * wx[s] * samples[s * stride];
          total += wy[r] * wx[s];
        }
      }
      out[static_cast<size_t>(i) * pitch + static_cast<size_t>(x) * stride + offset] =
          static_cast<uint8_t>((2 * sum + total) / (2 * total));
    }
  }
}

// The whole expected frame at `pitch`, bytes outside the rows left as `fill`.
Bytes ExactArea(const Bytes& source, int W, int H, int w, int h, int pitch, uint8_t fill) {
  Bytes out(static_cast<size_t>(pitch) * h, fill);
  ExactPlane(source, W, H, h, W, w, 2, 0, out, pitch);
  ExactPlane(source, W, H, h, W / 2, w / 2, 4, 1, out, pitch);
  ExactPlane(source, W, H, h, W / 2, w / 2, 4, 3, out, pitch);
  return out;
}

std::unique_ptr<imaging::AreaScaleState> NewAreaState() { return std::make_unique<imaging::AreaScaleState>(); }

struct Geometry {
  const char* name;
  int W, H, w, h;
  bool general;  // no kernel serves it: the general average, with or without its tables
};

class AreaScaleTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, AreaScaleTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// Every path of the downscaler against the exact area: the 4K kernel, the ratio kernels, the general average with
// its tables and without them (its lock held elsewhere). The source ends at an inaccessible page, so a read of the
// sample or row one past the end faults.
TEST_P(AreaScaleTest, EveryPathGivesTheExactAreaAverage) {
  const Geometry geometries[] = {
      {"3:2", 1920, 1080, 1280, 720, false},
      {"3:2 small", 12, 6, 8, 4, false},
      {"2:1", 1920, 1080, 960, 540, false},
      {"2:1 small", 8, 4, 4, 2, false},
      {"4:3", 1440, 1080, 1080, 810, false},
      {"4:3 small", 16, 8, 12, 6, false},
      {"5:4", 1280, 720, 1024, 576, false},
      {"5:4 small", 20, 10, 16, 8, false},
      {"3:1", 1920, 1080, 640, 360, false},
      {"3:1 small", 12, 6, 4, 2, false},
      {"3840 to 1080p", 3840, 2160, 1920, 1080, false},
      {"4096 to 1080p", 4096, 2160, 1920, 1080, false},
      {"6:5", 1920, 1080, 1600, 900, true},
      {"1920 x 1200 to 1600 x 1000", 1920, 1200, 1600, 1000, true},
      {"narrower but taller", 1920, 1080, 1080, 1920, true},
      {"rows only", 1920, 1080, 1920, 720, true},
      {"large weights", 1920, 1080, 1918, 1078, true},
      {"uneven", 998, 750, 640, 482, true},
      {"tiny", 10, 7, 4, 3, true},
  };
  for (const Geometry& g : geometries) {
    SCOPED_TRACE(g.name);
    const Bytes bytes = RandomBytes(2 * static_cast<size_t>(g.W) * g.H, g.W + g.h);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    const bool big = g.W * g.H > 1000000;
    for (int padding : big ? std::vector<int>{0} : std::vector<int>{0, 6}) {
      const int pitch = 2 * g.w + padding;
      const Bytes expected = ExactArea(bytes, g.W, g.H, g.w, g.h, pitch, 0xEE);
      for (bool tablesBusy : g.general ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        auto state = NewAreaState();
        state->lock = tablesBusy ? 1 : 0;
        GuardedBuffer out(expected.size());
        out.Fill(0xEE);
        imaging::VideoDownscalerYUY2(state.get(), source.data(), out.data(), g.W, g.H, g.w, g.h, padding ? pitch : 0);
        ASSERT_TRUE(out.Bytes() == expected) << "pitch " << pitch << (tablesBusy ? ", tables busy" : "");
        EXPECT_EQ(state->lock, tablesBusy ? 1 : 0) << "the lock is released by the frame that took it only";
      }
    }
  }
}

TEST_P(AreaScaleTest, ThreeToTwoWorkedExample) {
  // A 6 x 3 frame to 4 x 2: output luma (0, 0) is (4a + 2b + 2c + d + 4) / 9 of the 2 x 2 corner a b / c d.
  Bytes source(2 * 6 * 3, 128);
  const uint8_t a = 200, b = 10, c = 31, d = 255;
  source[0] = a;
  source[2] = b;
  source[12] = c;
  source[14] = d;
  Bytes out(2 * 4 * 2, 0);
  imaging::VideoDownscalerYUY2(nullptr, source.data(), out.data(), 6, 3, 4, 2, 0);
  EXPECT_EQ(out[0], (4 * a + 2 * b + 2 * c + d + 4) / 9);
}

TEST_P(AreaScaleTest, Resampling4096To1920WeighsSourceSamplesByTheirOverlap) {
  // An impulse of 64 in one luma column of both source rows gives output luma 2 x its weight in each output
  // (total weight 64). Output 0 takes samples 0, 1, 2 with weights 15, 15, 2; output 1 samples 2, 3, 4 with 13, 15, 4.
  const int impulses[][3] = {{0, 15, 0}, {1, 15, 0}, {2, 2, 13}, {3, 0, 15}, {4, 0, 4}};
  for (const auto& impulse : impulses) {
    Bytes source(2 * 4096 * 2160, 0);
    source[2 * impulse[0]] = 64;
    source[2 * 4096 + 2 * impulse[0]] = 64;
    Bytes out(2 * 1920 * 1080);
    imaging::VideoDownscalerYUY2(nullptr, source.data(), out.data(), 4096, 2160, 1920, 1080, 0);
    EXPECT_EQ(out[0], 2 * impulse[1]) << "sample " << impulse[0] << " in output 0";
    EXPECT_EQ(out[2], 2 * impulse[2]) << "sample " << impulse[0] << " in output 1";
  }
}

TEST_P(AreaScaleTest, RefusesOddWidthsAndShortPitches) {
  struct Case {
    const char* name;
    int W, H, w, h, pitch;
  };
  const Case cases[] = {{"odd input width", 13, 6, 8, 4, 0},
                        {"odd output width", 12, 6, 7, 4, 0},
                        {"pitch below the output row", 12, 6, 8, 4, 15},
                        {"empty output", 12, 6, 0, 4, 0}};
  for (const Case& c : cases) {
    const Bytes source = RandomBytes(2 * 13 * 6, 9);
    GuardedBuffer out(16 * 4);
    out.Fill(0xEE);
    imaging::VideoDownscalerYUY2(nullptr, source.data(), out.data(), c.W, c.H, c.w, c.h, c.pitch);
    EXPECT_EQ(out.Bytes(), Bytes(out.size(), 0xEE)) << c.name;
  }
}

TEST(AreaScaleTables, StepsFollowTheOverlapOfEachOutputSample) {
  auto state = NewAreaState();
  imaging::UpdateAreaScaleTables(state.get(), 1920, 1080, 1600, 1920);
  for (uint32_t j = 0; j < 1600; ++j) {
    const imaging::AreaStep s = imaging::UnpackAreaStep(state->columnSteps[j]);
    ASSERT_EQ(s.first, j * 1920 / 1600);
    ASSERT_EQ(s.firstWeight, 1600 - (j * 1920) % 1600);
    ASSERT_EQ(s.firstWeight + 1600 * s.fullCount + s.lastWeight, 1920u) << "weights of column " << j;
  }
  // Rows are not reduced: the nearest row below, weight 1.
  for (uint32_t i = 0; i < 1920; ++i) {
    const imaging::AreaStep s = imaging::UnpackAreaStep(state->rowSteps[i]);
    ASSERT_EQ(s.first, i * 1080 / 1920);
    ASSERT_EQ(s.firstWeight, 1u);
    ASSERT_EQ(s.fullCount + s.lastWeight, 0u);
  }
  // The last column ends exactly on the last source sample: its last weight is 0, a sample never visited.
  const imaging::AreaStep last = imaging::UnpackAreaStep(state->columnSteps[1599]);
  EXPECT_EQ(last.first + last.fullCount + 1, 1920u);
  EXPECT_EQ(last.lastWeight, 0u);
}

TEST(AreaScaleTables, AreKeptForTheSameGeometryAndRebuiltForAnother) {
  auto state = NewAreaState();
  imaging::UpdateAreaScaleTables(state.get(), 1920, 1080, 1600, 900);
  const uint64_t built = state->columnSteps[7];
  state->columnSteps[7] = 0xDEAD;
  imaging::UpdateAreaScaleTables(state.get(), 1920, 1080, 1600, 900);
  EXPECT_EQ(state->columnSteps[7], 0xDEADu) << "same geometry: tables kept";
  imaging::UpdateAreaScaleTables(state.get(), 1920, 1080, 1600, 902);
  EXPECT_EQ(state->columnSteps[7], built) << "changed geometry: tables rebuilt";
  EXPECT_EQ(state->outputHeight, 902u);

  // Through the downscaler: a second frame of the same geometry reuses them, a new geometry rebuilds them first.
  const Bytes source = RandomBytes(2 * 1920 * 1080, 10);
  Bytes out(2 * 1600 * 900);
  imaging::VideoDownscalerYUY2(state.get(), source.data(), out.data(), 1920, 1080, 1600, 900, 0);
  EXPECT_EQ(state->outputHeight, 900u);
  EXPECT_TRUE(out == ExactArea(source, 1920, 1080, 1600, 900, 3200, 0));
}

TEST(AreaScaleTables, ServeOutputsUpToTheirOwnSizeOnly) {
  // 2200 x 200 to 2000 x 100: no kernel's ratio, an output wider than the 1920 tables.
  const Bytes source = RandomBytes(2 * 2200 * 200, 12);
  const Bytes exact = ExactArea(source, 2200, 200, 2000, 100, 4000, 0);
  auto narrow = NewAreaState();
  auto wide = std::make_unique<imaging::AreaScaleStateOf<2048>>();
  for (imaging::AreaScaleTables* state : {static_cast<imaging::AreaScaleTables*>(narrow.get()),
                                          static_cast<imaging::AreaScaleTables*>(wide.get())}) {
    Bytes out(2 * 2000 * 100);
    imaging::VideoDownscalerYUY2(state, source.data(), out.data(), 2200, 200, 2000, 100, 0);
    EXPECT_TRUE(out == exact) << "tables up to " << state->maxOutput;
  }
  EXPECT_EQ(narrow->outputWidth, 0u) << "1920 tables: computed without them";
  EXPECT_EQ(wide->outputWidth, 2000u) << "2048 tables: built for the frame";
  EXPECT_EQ(wide->outputHeight, 100u);
}

TEST(AreaDivider, RoundsLikeIntegerDivisionForEveryDivisorAndSum) {
  std::mt19937 random(11);
  const uint32_t divisors[] = {1, 2, 3, 7, 9, 25, 64, 1000, 1728000, 1920 * 1080, 1920 * 1920, 4096 * 2160, 16843009};
  for (uint32_t d : divisors) {
    const imaging::AreaDivider divider(d);
    std::vector<uint32_t> sums = {0, 1, d - 1, d, d + 1, 0xFFFFFFFFu, 0xFFFFFFFEu};
    for (uint64_t k : {2ull, 255ull, 4294967295ull / d}) {
      for (int64_t delta : {-1, 0, 1}) {
        const int64_t n = static_cast<int64_t>(k * d) + delta;
        if (n >= 0 && n <= 0xFFFFFFFFll) sums.push_back(static_cast<uint32_t>(n));
      }
    }
    for (int i = 0; i < 10000; ++i) sums.push_back(random());
    for (uint32_t n : sums) ASSERT_EQ(divider.Divide(n), n / d) << n << " / " << d;
  }
}

}  // namespace
