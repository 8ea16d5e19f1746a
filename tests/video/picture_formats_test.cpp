// Every output format through each way a family's frame fill turns a board frame into it: the frame an application
// captures equals, byte for byte, what the video processing library makes of the board's frame that it shows.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/support/input_rate.h"
#include "tests/video/expected_output.h"
#include "tests/video/video_app.h"

namespace {

using video_test::FramePipeline;
using video_test::OutputKind;
using video_test::PictureControls;

using test_boards::BoardRow;
constexpr ULONG kFourccYuy2 = 0x32595559;  // 'YUY2'
constexpr ULONG kFourccNv12 = 0x3231564E;  // 'NV12'
constexpr ULONG kBiRgb = 0;
// Boards up to this version leave brightness, contrast and saturation to the driver.
constexpr uint8_t kSoftwarePictureVersion = 122;
constexpr PictureControls kNeutral{};
constexpr PictureControls kAdjusted{150, 140, 90};

struct PictureCase {
  const char* name;  // <format>_<output>_from_<input>_<path>: ThreadSanitizer runs leave out "*_from_1920x*"
  FramePipeline pipeline;
  PictureControls controls = kNeutral;  // as set through the filter's picture-control properties
  uint8_t hwVersion = 123;
};

FramePipeline Pipeline(uint32_t inWidth, uint32_t inLines, OutputKind kind, int32_t width, int32_t height,
                       PictureControls software = kNeutral) {
  return FramePipeline{inWidth, inLines, false, kind, width, height, false, software};
}

// Family 1's cases, one per path its fill and the scaler take, spread over the four formats.
const PictureCase kFamily1Cases[] = {
    // Same size: YUY2 decoded straight into the buffer, the others through a work frame and the converter.
    {"yuy2_1920x1080_from_1920x540i_deinterlaced",
     FramePipeline{1920, 540, true, OutputKind::kYuy2, 1920, 1080, false, kNeutral}},
    {"yuy2_720x400_from_720x400_blackLastRow", Pipeline(720, 400, OutputKind::kYuy2, 720, 400)},
    {"nv12_1920x1080_from_1920x1080_same", Pipeline(1920, 1080, OutputKind::kNv12, 1920, 1080)},
    {"rgb32_1920x1080_from_1920x1080_bottomUp", Pipeline(1920, 1080, OutputKind::kRgb32, 1920, 1080)},
    {"rgb24_1920x1080_from_1920x1080_bottomUp", Pipeline(1920, 1080, OutputKind::kRgb24, 1920, 1080)},
    // Area averages: the ratio kernels and the general average.
    {"nv12_1280x720_from_1920x1080_area3to2", Pipeline(1920, 1080, OutputKind::kNv12, 1280, 720)},
    {"rgb32_640x480_from_1920x1080_areaGeneral", Pipeline(1920, 1080, OutputKind::kRgb32, 640, 480)},
    {"rgb32_640x480_from_1280x960_area2to1TopDown", Pipeline(1280, 960, OutputKind::kRgb32, 640, -480)},
    {"yuy2_1440x900_from_1920x1200_area4to3", Pipeline(1920, 1200, OutputKind::kYuy2, 1440, 900)},
    {"rgb24_1024x768_from_1280x960_area5to4", Pipeline(1280, 960, OutputKind::kRgb24, 1024, 768)},
    {"nv12_800x600_from_1280x720_areaGeneral", Pipeline(1280, 720, OutputKind::kNv12, 800, 600)},
    {"rgb24_720x400_from_1280x720_areaGeneral", Pipeline(1280, 720, OutputKind::kRgb24, 720, 400)},
    // Fixed geometries and the nearest-neighbour scaler.
    {"nv12_1920x1080_from_1280x720_fixed720pTo1080p", Pipeline(1280, 720, OutputKind::kNv12, 1920, 1080)},
    {"rgb24_1920x1080_from_960x540_upscale2x", Pipeline(960, 540, OutputKind::kRgb24, 1920, 1080)},
    {"rgb32_1024x768_from_640x480_nearest", Pipeline(640, 480, OutputKind::kRgb32, 1024, 768)},
    {"yuy2_1080x1920_from_1280x720_rotated",
     FramePipeline{1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}},
    // Picture controls: applied in place at the buffer's pitch, on the decoded frame before scaling, or left to a
    // board that applies them itself.
    {"yuy2_640x480_from_640x480_adjustedInPlace", Pipeline(640, 480, OutputKind::kYuy2, 640, 480, kAdjusted),
     kAdjusted, kSoftwarePictureVersion},
    {"rgb32_640x480_from_800x600_adjustedBeforeScaling", Pipeline(800, 600, OutputKind::kRgb32, 640, 480, kAdjusted),
     kAdjusted, kSoftwarePictureVersion},
    {"rgb24_640x480_from_640x480_boardAdjusts", Pipeline(640, 480, OutputKind::kRgb24, 640, 480), kAdjusted},
};

// Family 2's cases: its copy of the four segments' frame, field lines doubled, the 4096-wide scaler's area averages,
// RGB reduced through a YUY2 frame or scaled straight from the input, and the picture controls on both sides of the
// version that moves them to the board. Under ThreadSanitizer the frames of 3840 and 4096 pixels a row take far too
// long to check.
const PictureCase kFamily2Cases[] = {
#if !defined(__SANITIZE_THREAD__)
    {"yuy2_3840x2160_from_3840x2160_same", Pipeline(3840, 2160, OutputKind::kYuy2, 3840, 2160)},
    {"nv12_3840x2160_from_3840x2160_same", Pipeline(3840, 2160, OutputKind::kNv12, 3840, 2160)},
    {"yuy2_4096x2160_from_4096x2160_same", Pipeline(4096, 2160, OutputKind::kYuy2, 4096, 2160)},
    {"nv12_1280x720_from_4096x2160_area4096", Pipeline(4096, 2160, OutputKind::kNv12, 1280, 720)},
#endif
    {"yuy2_1920x1080_from_1920x540i_lineDoubled",
     FramePipeline{1920, 540, true, OutputKind::kYuy2, 1920, 1080, false, kNeutral}},
    {"rgb24_1280x720_from_1920x1080_reducedThroughYuy2", Pipeline(1920, 1080, OutputKind::kRgb24, 1280, 720)},
    {"rgb32_1920x1080_from_1280x720_scaledStraightToRgb", Pipeline(1280, 720, OutputKind::kRgb32, 1920, 1080)},
    {"yuy2_640x480_from_640x480_adjustedBySoftware", Pipeline(640, 480, OutputKind::kYuy2, 640, 480, kAdjusted),
     kAdjusted, kSoftwarePictureVersion},
    {"rgb24_640x480_from_640x480_boardAdjusts", Pipeline(640, 480, OutputKind::kRgb24, 640, 480), kAdjusted},
};

// Family 3's cases: a progressive frame's last row black, field lines doubled with the last two rows repeated, the
// 720 x 480 input letterboxed into 720 x 576, reductions within one capture buffer by the area average, RGB both ways
// up, and the picture controls on both sides of the version that moves them to the board.
const PictureCase kFamily3Cases[] = {
    {"yuy2_720x480_from_720x480_blackLastRow", Pipeline(720, 480, OutputKind::kYuy2, 720, 480)},
    {"yuy2_720x480_from_720x240i_lastRowsRepeated",
     FramePipeline{720, 240, true, OutputKind::kYuy2, 720, 480, false, kNeutral}},
    {"rgb32_720x576_from_720x288i_bottomUp",
     FramePipeline{720, 288, true, OutputKind::kRgb32, 720, 576, false, kNeutral}},
    {"yuy2_720x576_from_720x480_letterbox", Pipeline(720, 480, OutputKind::kYuy2, 720, 576)},
    {"nv12_720x576_from_720x480_letterbox", Pipeline(720, 480, OutputKind::kNv12, 720, 576)},
    {"rgb24_720x576_from_720x480_letterboxTopDown", Pipeline(720, 480, OutputKind::kRgb24, 720, -576)},
    {"rgb32_640x480_from_1024x768_area", Pipeline(1024, 768, OutputKind::kRgb32, 640, 480)},
    {"nv12_640x480_from_720x576_area", Pipeline(720, 576, OutputKind::kNv12, 640, 480)},
    {"yuy2_640x480_from_640x480_adjustedBySoftware", Pipeline(640, 480, OutputKind::kYuy2, 640, 480, kAdjusted),
     kAdjusted, kSoftwarePictureVersion},
    {"rgb24_640x480_from_640x480_boardAdjusts", Pipeline(640, 480, OutputKind::kRgb24, 640, 480), kAdjusted},
};

// Family 5's fill is the reference one with 4096-wide limits: family 1's cases but the rotation, which it offers no
// portrait range for, and those on a board of the older version, whose idle channel shows no signal until a pin
// starts it (these cases take the input before they run a pin).
const std::vector<PictureCase> kFamily5Cases = [] {
  std::vector<PictureCase> cases;
  for (const PictureCase& c : kFamily1Cases)
    if (!c.pipeline.rotated && c.hwVersion > kSoftwarePictureVersion) cases.push_back(c);
  return cases;
}();

// Family 8's cases: the reference fill without area averages (every reduction but the fixed pairs by nearest
// neighbour), RGB32 pixels ending in 0, and the picture controls applied by the driver on every frame.
const PictureCase kFamily8Cases[] = {
    {"rgb32_1280x720_from_1920x1080_fixed1080pTo720p", Pipeline(1920, 1080, OutputKind::kRgb32, 1280, 720)},
    {"yuy2_640x480_from_1920x1080_nearest", Pipeline(1920, 1080, OutputKind::kYuy2, 640, 480)},
    {"nv12_1920x1080_from_1920x540i_deinterlaced",
     FramePipeline{1920, 540, true, OutputKind::kNv12, 1920, 1080, false, kNeutral}},
    {"rgb32_640x480_from_800x600_nearestTopDown", Pipeline(800, 600, OutputKind::kRgb32, 640, -480)},
    {"yuy2_800x600_from_800x600_adjustedInPlace", Pipeline(800, 600, OutputKind::kYuy2, 800, 600, kAdjusted),
     kAdjusted},
};

// Family 9's cases: family 8's fill over 1920 x 1200 frames, with RGB24 in place of RGB32 and the portrait modes.
const PictureCase kFamily9Cases[] = {
    {"rgb24_1920x1080_from_1920x1080_bottomUp", Pipeline(1920, 1080, OutputKind::kRgb24, 1920, 1080)},
    {"yuy2_1280x720_from_1600x1200_nearest", Pipeline(1600, 1200, OutputKind::kYuy2, 1280, 720)},
    {"yuy2_1080x1920_from_1280x720_rotated",
     FramePipeline{1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}},
    {"rgb24_640x480_from_640x480_adjusted", Pipeline(640, 480, OutputKind::kRgb24, 640, 480, kAdjusted), kAdjusted},
};

// A family's frame fill as the library rebuilds it, and the cases that take its paths.
struct FamilyPictures {
  const test_boards::FamilyFacts* family;
  std::vector<uint8_t> (*expected)(const FramePipeline& pipeline, unsigned channel, uint32_t frame);
  std::optional<sim::pattern::Stamp> (*stamp)(const FramePipeline& pipeline, const uint8_t* output);
  std::span<const PictureCase> cases;
  // Pictures a second the input runs at. Where a part's block is written again one period after it is signalled,
  // a copy that takes longer than that period (a 4096-wide part on a loaded machine) shows rows of the next frame,
  // as such boards do: those families run the cases at a rate that leaves every copy time to finish.
  uint32_t inputRate = test_rig::kDefaultInputRate;
};

const FamilyPictures kFamilyPictures[] = {
    {&test_boards::kFamily1, video_test::ExpectedOutput, video_test::ReadOutputStamp, kFamily1Cases},
    {&test_boards::kFamily2, video_test::ExpectedFamily2Output, video_test::ReadOutputStamp, kFamily2Cases},
    {&test_boards::kFamily3, video_test::ExpectedFamily3Output, video_test::ReadFamily3OutputStamp, kFamily3Cases},
    // Family 4's first transport: family 2's picture from the two parts joined.
    {&test_boards::kFamily4, video_test::ExpectedFamily2Output, video_test::ReadOutputStamp, kFamily2Cases,
     test_support::InputRate(10)},
    {&test_boards::kFamily5, video_test::ExpectedOutput, video_test::ReadOutputStamp, kFamily5Cases,
     test_support::InputRate(10)},
    // Families 8 and 9 copy a frame's parts in work items while the board writes on: their inputs run at 10 a second.
    {&test_boards::kFamily8, video_test::ExpectedFamily8Output, video_test::ReadOutputStamp, kFamily8Cases,
     test_support::InputRate(10)},
    {&test_boards::kFamily9, video_test::ExpectedFamily8Output, video_test::ReadOutputStamp, kFamily9Cases,
     test_support::InputRate(10)},
};

const FamilyPictures* PicturesOf(const test_boards::FamilyFacts* family) {
  for (const FamilyPictures& pictures : kFamilyPictures)
    if (pictures.family == family) return &pictures;
  return nullptr;
}

// Each of its family's cases on one board of each family.
std::vector<std::tuple<BoardRow, PictureCase>> CapturedPictureCases() {
  std::vector<std::tuple<BoardRow, PictureCase>> cases;
  for (const BoardRow& row : test_boards::kRepresentativeBoards)
    if (const FamilyPictures* pictures = PicturesOf(row.family))
      for (const PictureCase& c : pictures->cases) cases.emplace_back(row, c);
  return cases;
}

ULONG Compression(OutputKind kind) {
  if (kind == OutputKind::kYuy2) return kFourccYuy2;
  return kind == OutputKind::kNv12 ? kFourccNv12 : kBiRgb;
}

USHORT BitCount(OutputKind kind) {
  switch (kind) {
    case OutputKind::kYuy2: return 16;
    case OutputKind::kNv12: return 12;
    case OutputKind::kRgb32: return 32;
    case OutputKind::kRgb24: return 24;
  }
  return 0;
}

void SetPictureControls(HANDLE filter, const PictureControls& controls) {
  const std::pair<ULONG, uint8_t> values[] = {{KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, controls.brightness},
                                              {KSPROPERTY_VIDEOPROCAMP_CONTRAST, controls.contrast},
                                              {KSPROPERTY_VIDEOPROCAMP_SATURATION, controls.saturation}};
  for (const auto& [id, value] : values) {
    KSPROPERTY_VIDEOPROCAMP_S set{};
    set.Value = value;
    ASSERT_TRUE(video_test::ProcAmp(filter, id, KSPROPERTY_TYPE_SET, &set)) << id;
  }
}

// Empty when equal; else how many bytes differ and where the first one lies.
std::string Difference(const uint8_t* got, const std::vector<uint8_t>& expected, uint32_t rowBytes) {
  size_t count = 0, first = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (got[i] != expected[i] && count++ == 0) first = i;
  if (count == 0) return "";
  std::ostringstream text;
  text << count << " bytes differ, the first at offset " << first << " (row " << first / rowBytes << "): got "
       << int{got[first]} << ", expected " << int{expected[first]};
  return text.str();
}

// Names the case in failure messages rather than its bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

class CapturedPicture : public ::testing::TestWithParam<std::tuple<BoardRow, PictureCase>> {};

TEST_P(CapturedPicture, EqualsTheLibrarysOutputForTheBoardFrameItShows) {
  const PictureCase& c = std::get<1>(GetParam());
  const FamilyPictures& family = *PicturesOf(std::get<0>(GetParam()).family);
  const FramePipeline& p = c.pipeline;
  const test_rig::RigInput input{true, p.inputWidth, p.inputLines, p.interlaced, family.inputRate};
  test_rig::CaptureRig rig({test_rig::RigBoard{std::get<0>(GetParam()).id, 0, {input}, std::nullopt, c.hwVersion}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(*std::get<0>(GetParam()).family));
  HANDLE filter = video_test::OpenVideoFilter(L"hdvideo1");
  SetPictureControls(filter, c.controls);
  const LONG rows = static_cast<LONG>(p.OutputHeight());
  std::optional<size_t> index = video_test::FindRange(filter, Compression(p.kind), BitCount(p.kind), p.width, rows);
  ASSERT_TRUE(index.has_value()) << "the capture pin offers no such format";
  KS_DATARANGE_VIDEO range = video_test::RangeAt(filter, *index);
  range.VideoInfoHeader.bmiHeader.biHeight = p.height;  // negative: RGB rows top-down
  HANDLE pin = video_test::RunPin(filter, video_test::kCapturePin, range);
  ASSERT_NE(pin, nullptr);

  // A few frames in a row, so that the stamps show the pictures move on and are read where they are not all zero.
  const uint32_t rowBytes = p.OutputBytes() / (p.kind == OutputKind::kNv12 ? rows * 3 / 2 : rows);
  std::optional<uint32_t> previous;
  for (int i = 0; i < 3; ++i) {
    ks_app::Frame frame(p.OutputBytes());
    DWORD used = 0;
    ASSERT_TRUE(video_test::ReadFrame(pin, frame, &used));
    EXPECT_EQ(frame.Header().DataUsed, p.OutputBytes());
    const std::optional<sim::pattern::Stamp> read = family.stamp(p, frame.Data());
    ASSERT_TRUE(read.has_value()) << "the picture carries no stamp";
    const sim::pattern::Stamp stamp = *read;
    EXPECT_EQ(stamp.channel, 0u) << "not a picture of input 1";
    if (previous) EXPECT_GT(stamp.frame, *previous);
    previous = stamp.frame;
    EXPECT_EQ(Difference(frame.Data(), family.expected(p, 0, stamp.frame), rowBytes), "")
        << "board frame " << stamp.frame;
  }
  video_test::StopPin(pin);
  CloseHandle(filter);
}

// Named "<row>_<case>".
INSTANTIATE_TEST_SUITE_P(Formats, CapturedPicture, ::testing::ValuesIn(CapturedPictureCases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A landscape input turned into the 1080 x 1920 portrait output, checked against where each byte must come from:
// the input is first scaled to a 1920 x 1080 landscape frame L, whose pixel x of row y is input pixel Pixel(x) of
// row Row(y) and whose macropixel m carries the chroma of input macropixel Chroma(m); then output row r, pixel c is
// L's pixel x = r of row y = c, with U of L's macropixel r / 2 on even c and its V on odd c.
struct RotationCase {
  const char* name;
  uint32_t inputWidth, inputHeight;
  uint32_t (*pixel)(uint32_t x);
  uint32_t (*row)(uint32_t y);
  uint32_t (*chroma)(uint32_t m);
};

// Seconds: on one row of each family with portrait ranges.
class RotatedPicture : public ::testing::TestWithParam<BoardRow> {};

TEST_P(RotatedPicture, EveryOutputByteComesFromTheInputByteTheTurnMapsItTo) {
  const RotationCase cases[] = {
      // Pixels and rows doubled.
      {"960x540", 960, 540, [](uint32_t x) { return x / 2; }, [](uint32_t y) { return y / 2; },
       [](uint32_t m) { return m / 2; }},
      // 4 pixels to 6 (0 1 2 2 3 3, chroma of macropixels 0 1 1), rows 2 to 3 (the second one twice).
      {"1280x720", 1280, 720,
       [](uint32_t x) {
         constexpr uint32_t kOf[] = {0, 1, 2, 2, 3, 3};
         return 4 * (x / 6) + kOf[x % 6];
       },
       [](uint32_t y) { return 2 * (y / 3) + (y % 3 == 0 ? 0 : 1); },
       [](uint32_t m) { return 2 * (m / 3) + (m % 3 == 0 ? 0 : 1); }},
  };
  constexpr uint32_t kWidth = 1080, kHeight = 1920, kPitch = 2 * kWidth;
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_rig::CaptureRig rig({test_rig::RigBoard{GetParam().id, 0, {{true, c.inputWidth, c.inputHeight, false}}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    HANDLE filter = video_test::OpenVideoFilter(L"hdvideo1");
    std::optional<size_t> index = video_test::FindRange(filter, kFourccYuy2, 16, kWidth, kHeight);
    ASSERT_TRUE(index.has_value());
    HANDLE pin = video_test::RunPin(filter, video_test::kCapturePin, *index);
    ASSERT_NE(pin, nullptr);
    ks_app::Frame frame(kPitch * kHeight);
    DWORD used = 0;
    ASSERT_TRUE(video_test::ReadFrame(pin, frame, &used));
    const FramePipeline p{c.inputWidth, c.inputHeight, false, OutputKind::kYuy2, kWidth, kHeight, true, kNeutral};
    const std::optional<sim::pattern::Stamp> stamp = video_test::ReadOutputStamp(p, frame.Data());
    ASSERT_TRUE(stamp.has_value());
    sim::pattern::PatternRenderer renderer;
    const uint32_t inputBytes = 2 * c.inputWidth * c.inputHeight;
    renderer.Configure(0, sim::pattern::Layout::kYuy2, c.inputWidth, c.inputHeight, inputBytes);
    const uint8_t* input = renderer.Render(stamp->frame);
    size_t wrong = 0;
    std::string first;
    for (uint32_t r = 0; r < kHeight; ++r) {
      for (uint32_t col = 0; col < kWidth; ++col) {
        const uint8_t* source = input + 2 * c.inputWidth * c.row(col);
        const uint8_t luma = source[2 * c.pixel(r)];
        const uint8_t chroma = source[4 * c.chroma(r / 2) + (col % 2 == 0 ? 1 : 3)];
        const uint8_t* out = frame.Data() + r * kPitch + 2 * col;
        if ((out[0] != luma || out[1] != chroma) && wrong++ == 0)
          first = "row " + std::to_string(r) + " pixel " + std::to_string(col);
      }
    }
    EXPECT_EQ(wrong, 0u) << "first at " << first;
    video_test::StopPin(pin);
    CloseHandle(filter);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, RotatedPicture, ::testing::Values(test_boards::kDualLineIn), test_boards::RowName{});

}  // namespace
