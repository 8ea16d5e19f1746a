// The families' demos as data: a family whose boards or pins call for other defaults adds its row here.
#include "tools/capture/family_demo.h"

namespace capture_tool {
namespace {

constexpr VideoInput kNoSignal{.signal = false};

struct FamilyDemoRow {
  unsigned family;
  FamilyDemo demo;
};

constexpr FamilyDemo kPlainDemo{std::nullopt,
                                {std::nullopt, kNoSignal, kNoSignal, kNoSignal},
                                FormatRequest{PixelFormat::kNv12, FrameSize{1280, 720}, std::nullopt}};

// Family 3 takes standard-definition inputs and offers nothing above 720x576: its four-input board shows an
// interlaced input (720x240 fields), a 720x576p50 one, one without signal and its default 720x480p60.
constexpr FamilyDemoRow kFamilyDemos[] = {
    {3,
     {0x1302,
      {VideoInput{true, 720, 240, true, 60, false}, VideoInput{true, 720, 576, false, 50, false}, kNoSignal,
       std::nullopt},
      FormatRequest{PixelFormat::kNv12, FrameSize{640, 480}, std::nullopt}}},
};

}  // namespace

const FamilyDemo& DemoOf(unsigned family) {
  for (const FamilyDemoRow& row : kFamilyDemos)
    if (row.family == family) return row.demo;
  return kPlainDemo;
}

const FamilyDemo& PlainDemo() { return kPlainDemo; }

}  // namespace capture_tool
