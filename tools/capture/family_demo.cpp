// The families' demos as data: a family whose boards or pins call for other defaults adds its row here.
#include "tools/capture/family_demo.h"

namespace capture_tool {
namespace {

constexpr VideoInput kNoSignal{.signal = false};
constexpr VideoInput k1080p60{true, 1920, 1080, false, 60, false};
constexpr FormatRequest kHdPreview{PixelFormat::kNv12, FrameSize{1280, 720}, std::nullopt};
constexpr uint32_t kFixedFrameRate = 1;  // the settings value's fixed-rate bit

struct FamilyDemoRow {
  unsigned family;
  FamilyDemo demo;
};

constexpr FamilyDemo kPlainDemo{
    std::nullopt,
    0,
    {std::nullopt, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal},
    kHdPreview};

constexpr FamilyDemoRow kFamilyDemos[] = {
    // Family 3 takes standard-definition inputs and offers nothing above 720x576: its four-input board shows an
    // interlaced input (720x240 fields), a 720x576p50 one, one without signal and its default 720x480p60.
    {3,
     {0x1302,
      0,
      {VideoInput{true, 720, 240, true, 60, false}, VideoInput{true, 720, 576, false, 50, false}, kNoSignal,
       std::nullopt},
      FormatRequest{PixelFormat::kNv12, FrameSize{640, 480}, std::nullopt}}},
    // Family 4's two-input board with both inputs streaming, so that both inputs' frames (each in two parts, in
    // blocks of their own) and both embedded audio streams run at once.
    {4, {0x1401, 0, {k1080p60, k1080p60, std::nullopt, std::nullopt}, kHdPreview}},
    // Family 5's four-input board in the 12-bit transport, the one in which a 3840x2160 frame fits a channel's block
    // (in YUY2 it would not, and the driver would show no signal): a 4K input at 30, a full-HD one, an interlaced one
    // (1920x540 fields) and one without signal.
    {5,
     {0x1501,
      1,
      {VideoInput{true, 3840, 2160, false, 30, false}, k1080p60, VideoInput{true, 1920, 540, true, 60, false},
       kNoSignal},
      kHdPreview}},
    // Family 6's eight-input board, every input streaming at once into its capture pin (its filters have no preview
    // pin): inputs of mixed sizes, an interlaced one (1920x540 fields) and one without signal.
    {6,
     {0x1601,
      0,
      {k1080p60, VideoInput{true, 1920, 540, true, 60, false}, kNoSignal, VideoInput{true, 1280, 720, false, 60, false},
       VideoInput{true, 1920, 1200, false, 60, false}, VideoInput{true, 1024, 768, false, 60, false},
       VideoInput{true, 720, 576, false, 50, false}, VideoInput{true, 1280, 1024, false, 60, false}},
      std::nullopt}},
    // Family 7's eight-input board of the older generation, at a fixed frame rate: each stream is paced by its
    // filter's frame timer and repeats the last frame when no new one landed. Full HD, 720p and 800x600 inputs are
    // shown at their own sizes; fields, a size the family does not convert and no signal as text over colour bars.
    {7,
     {0x1701,
      0,
      {k1080p60, VideoInput{true, 1920, 540, true, 60, false}, kNoSignal, VideoInput{true, 1280, 720, false, 60, false},
       VideoInput{true, 800, 600, false, 60, false}, VideoInput{true, 1024, 768, false, 60, false},
       VideoInput{true, 720, 576, false, 50, false}, VideoInput{true, 1920, 1080, false, 30, false}},
      std::nullopt,
      kFixedFrameRate}},
    // Family 8's eight-input board, every input streaming at once, with an NV12 640x480 preview (the family offers
    // NV12 1280x720 at no rate): inputs of mixed sizes, an interlaced one (1920x540 fields) and one without signal.
    {8,
     {0x1801,
      0,
      {k1080p60, VideoInput{true, 1920, 540, true, 60, false}, kNoSignal, VideoInput{true, 1280, 720, false, 60, false},
       VideoInput{true, 720, 576, false, 50, false}, VideoInput{true, 640, 480, false, 60, false},
       VideoInput{true, 720, 480, false, 60, false}, VideoInput{true, 800, 600, false, 60, false}},
      FormatRequest{PixelFormat::kNv12, FrameSize{640, 480}, std::nullopt}}},
    // Family 9's four-input board: a full-HD input, an interlaced one (1920x540 fields), one without signal and a
    // 720p one.
    {9,
     {0x1901,
      0,
      {k1080p60, VideoInput{true, 1920, 540, true, 60, false}, kNoSignal, VideoInput{true, 1280, 720, false, 60, false}},
      kHdPreview}},
};

}  // namespace

const FamilyDemo& DemoOf(unsigned family) {
  for (const FamilyDemoRow& row : kFamilyDemos)
    if (row.family == family) return row.demo;
  return kPlainDemo;
}

const FamilyDemo& PlainDemo() { return kPlainDemo; }

}  // namespace capture_tool
