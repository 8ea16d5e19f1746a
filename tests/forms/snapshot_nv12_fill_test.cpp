// The snapshot fill's production steps with NV12 resized by the RGB rule, over the drain test family: which scaler
// makes each size, what a refusal of the direct NV12 scaler leaves, and that scaler's refusals with their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/forms/video/snapshot_fill_impl.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/line_double_copy.h"
#include "driver/lib/imaging/scale_nearest_nv12.h"
#include "driver/lib/imaging/scaler.h"
#include "platform/kernel/debug_log.h"
#include "tests/forms/drain_family.h"
#include "tests/forms/pipeline_frames.h"
#include "tests/video/expected_output.h"

namespace {

using drain_family::Pin;
using drain_family::Rig;
using forms::snapshot_fill::Nv12Resize;
using form_rig::ConnectionOf;
using form_rig::RandomFrame;
using video_test::FramePipeline;
using video_test::OutputKind;
using Bytes = std::vector<uint8_t>;

// Checks how the fill's production step chooses between two ways of making resized NV12: picking
// samples straight from the YUY2 input, or scaling to YUY2 first and converting that. Two helpers
// build the expected bytes for each way from the imaging library. The rig runs Produce on a pin in
// RUN state, and a marker pattern in the pin's yuv2Snapshot shows whether the intermediate frame
// was made. The remaining tests call for refusals and check their log lines and the untouched
// output.
constexpr ULONG kCapture = 0;

// A full-size luma plane and half as many bytes of chroma: 64 x 32 gives 2048 + 1024 = 3072. The
// 0xEE filling shows afterwards whether anything was written.
Bytes Nv12Buffer(int width, int height) { return Bytes(static_cast<size_t>(width) * height * 3 / 2, 0xEE); }

// NV12 picked straight from whole source macropixels.
Bytes DirectNv12(const Bytes& input, int inWidth, int inHeight, int width, int height) {
  Bytes out = Nv12Buffer(width, height);
  EXPECT_TRUE(imaging::VideoScaleYUY2ToNv12Nearest(input.data(), out.data(), inWidth, inHeight, width, height, 0));
  return out;
}

// NV12 converted from the YUY2 frame the 4096-limit scaler makes.
Bytes ScaledThenConverted(const Bytes& input, int inWidth, int inHeight, int width, int height) {
  // Fresh, zeroed tables for each call, so the expected bytes owe nothing to an earlier size.
  imaging::AreaScaleStateOf<4096> tables{};
  Bytes yuy2(2 * static_cast<size_t>(width) * height);
  imaging::VideoScalerYUY2(imaging::kScalerLimits4096, &tables, input.data(), yuy2.data(), inWidth, inHeight, width,
                           height, 0);
  Bytes out = Nv12Buffer(width, height);
  imaging::VideoConvertYUY2ToNV12(yuy2.data(), out.data(), width, height, width);
  return out;
}

class Nv12FillRig {
 public:
  // The pipeline's input size is simply set to the output size, as the tests pass their frames to
  // Produce and not through capture buffers.
  explicit Nv12FillRig(int width, int height) {
    pin = rig.AddPin(kCapture, ConnectionOf(FramePipeline{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                          false, OutputKind::kNv12, width, height, false, {}}));
    EXPECT_NE(pin, nullptr);
    EXPECT_EQ(rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  }
  // Produce with NV12 by the RGB rule, from a tight YUY2 input frame.
  bool Produce(const Bytes& input, int inWidth, int inHeight, Bytes& out, int width, int height) {
    // Produce calls this to have the input frame written where it needs it, at a pitch of its
    // choosing. The false turns line doubling off.
    auto write = [&](PUCHAR to, LONG toPitch) {
      return imaging::CopyFrameLineDoubled(input.data(), to, inWidth, inHeight, false, toPitch);
    };
    // The output pitch is the width, since an NV12 luma row has one byte a pixel.
    return forms::snapshot_fill::Produce(pin, write, inWidth, inHeight, out.data(), width, height, width,
                                         Nv12Resize::AsRgb);
  }

  Rig rig;
  Pin* pin = nullptr;
};

TEST(SnapshotNv12ByRgbRule, ReductionsOfEvenWidthsAreScaledThenConvertedAndOtherSizesPickedDirectly) {
  struct Case {
    const char* name;
    int inWidth, inHeight, width, height;
    bool direct;
  };
  // One smaller dimension is enough for a reduction: 32 x 32 to 48 x 16 shrinks only in height,
  // and 64 x 16 to 40 x 28 only in width. The direct way is left to 48 x 24 to 64 x 40, which
  // grows in both.
  const Case cases[] = {
      {"enlargement", 48, 24, 64, 40, true},
      {"wider but lower: a reduction", 32, 32, 48, 16, false},
      {"reduction", 64, 32, 40, 20, false},
      {"narrower but higher: a reduction", 64, 16, 40, 28, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Nv12FillRig run(c.width, c.height);
    const Bytes input = RandomFrame(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inWidth * 5 + c.width);
    const Bytes direct = DirectNv12(input, c.inWidth, c.inHeight, c.width, c.height);
    const Bytes scaled = ScaledThenConverted(input, c.inWidth, c.inHeight, c.width, c.height);
    // An enlargement picks the same samples either way; a reduction averages only through yuv2Snapshot.
    if (!c.direct) {
      // Without a difference between the two expected frames, a match could not tell which way was
      // taken.
      ASSERT_NE(direct, scaled) << "the two routes give the same bytes here: the case shows nothing";
    }
    const size_t resizedBytes = 2 * static_cast<size_t>(c.width) * c.height;
    // Marks the intermediate frame. Random input scaled into it will not come out as 0xAB
    // throughout, so a single changed byte proves that the scaler wrote there.
    std::fill_n(run.pin->yuv2Snapshot, resizedBytes, 0xAB);
    Bytes out = Nv12Buffer(c.width, c.height);
    ASSERT_TRUE(run.Produce(input, c.inWidth, c.inHeight, out, c.width, c.height));
    EXPECT_TRUE(out == (c.direct ? direct : scaled));
    const bool resizedUsed = std::any_of(run.pin->yuv2Snapshot, run.pin->yuv2Snapshot + resizedBytes,
                                         [](uint8_t b) { return b != 0xAB; });
    EXPECT_EQ(resizedUsed, !c.direct);
  }
}

// The odd width rules out the route through YUY2, and there is no fallback once the direct scaler
// has refused: Produce returns false and the output keeps its filling.
TEST(SnapshotNv12ByRgbRule, AnOddInputWidthIsRefusedByTheDirectScalerWithItsLine) {
  // 33 x 16 to 32 x 12 is a reduction, but of an odd width: the direct scaler answers, and refuses.
  Nv12FillRig run(32, 12);
  const Bytes input = RandomFrame(2 * 33 * 16, 9);
  Bytes out = Nv12Buffer(32, 12);
  platform::ClearDebugLog();
  EXPECT_FALSE(run.Produce(input, 33, 16, out, 32, 12));
  EXPECT_EQ(out, Nv12Buffer(32, 12));
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR][ERR] VideoScalerYUY2ToNV12 odd size in=33x16 out=32x12").size(), 1u);
}

TEST(SnapshotNv12ByRgbRule, TheDirectScalersRefusalsLogTheirLines) {
  Nv12FillRig run(64, 32);
  const Bytes input = RandomFrame(2 * 64 * 32, 3);
  Bytes out = Nv12Buffer(64, 32);
  struct Case {
    int inWidth, inHeight, width, height, pitch;
    const char* line;  // nullptr: refused without a line
  };
  // Sizes below the minimum are reported as invalid, odd ones on either side as odd. The last case
  // has good sizes but a pitch of 31, one byte short of the 32 that a luma row needs.
  const Case cases[] = {
      {64, 32, 1, 32, 0, "[ZR][ERR] VideoScalerYUY2ToNV12 invalid size in=64x32 out=1x32"},
      {64, 0, 32, 16, 0, "[ZR][ERR] VideoScalerYUY2ToNV12 invalid size in=64x0 out=32x16"},
      {64, 32, 32, 15, 0, "[ZR][ERR] VideoScalerYUY2ToNV12 odd size in=64x32 out=32x15"},
      {63, 32, 32, 16, 0, "[ZR][ERR] VideoScalerYUY2ToNV12 odd size in=63x32 out=32x16"},
      {64, 32, 32, 16, 31, "[ZR][ERR] VideoScalerYUY2ToNV12 dstPitch too small pitch=31 need=32 out=32x16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::ClearDebugLog();
    EXPECT_FALSE(forms::VideoScalerYUY2ToNV12(run.pin, input.data(), out.data(), c.inWidth, c.inHeight, c.width,
                                              c.height, c.pitch));
    EXPECT_EQ(platform::DebugLogLinesWith(c.line).size(), 1u);
  }
  platform::ClearDebugLog();
  // A missing input is refused as well, but without a log line.
  EXPECT_FALSE(forms::VideoScalerYUY2ToNV12(run.pin, nullptr, out.data(), 64, 32, 32, 16, 0));
  EXPECT_TRUE(platform::DebugLogLinesWith("VideoScalerYUY2ToNV12").empty());
  // The cases share one output buffer, so this single check at the end covers every refusal above.
  EXPECT_EQ(out, Nv12Buffer(64, 32));
}

}  // namespace
