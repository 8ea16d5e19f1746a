// The frame-fill cases: family 1's fill at 1920x1080 (the YUY2 transport), family 5's at 3840x2160 (the 12-bit
// transport, the one in which that board carries a 3840x2160 frame), each at its input's size and scaled down.
#include "bench/fill_cases.h"

#include <memory>
#include <string>

#include "bench/fill_rig.h"
#include "bench/frame_size.h"
#include "driver/families/f1/video/video_pin.h"
#include "driver/families/f5/video/video_pin.h"

namespace imaging_bench {

namespace {

struct NamedOutput {
  const char* name;
  PinOutput output;
};

constexpr NamedOutput kOutputs[] = {
    {"rgb32", {forms::kOutputRgb, 32}},
    {"rgb24", {forms::kOutputRgb, 24}},
    {"nv12", {forms::kOutputNv12, 12}},
    {"yuy2", {forms::kOutputYuy2, 16}},
};

// Not neutral, so that the fill adjusts every frame.
constexpr PictureControls kPicture{150, 140, 100};

// The bytes a progressive frame of `size` takes in `transport`: 12 bits a pixel in transport 1, 16 in transport 0.
size_t TransportBytes(ULONG transport, Size size) {
  const size_t pixels = static_cast<size_t>(size.width) * size.height;
  return transport == 1 ? pixels * 3 / 2 : 2 * pixels;
}

template <class Family>
void AddFills(std::vector<TimedCase>& cases, ULONG transport, Size input, Size scaled) {
  for (const NamedOutput& o : kOutputs) {
    for (const Size size : {input, scaled}) {
      const std::string sizes = size.width == input.width ? input.Name() : input.Name() + "-" + size.Name();
      auto make = [=, output = o.output] {
        auto rig = FillRig<Family>::Make(transport, input, RandomFrame(TransportBytes(transport, input)), kPicture,
                                         output, size);
        if (rig == nullptr || rig->Fill() != forms::kFillWritten) return FrameWork();
        return FrameWork([rig = std::shared_ptr<FillRig<Family>>(std::move(rig))] { rig->Fill(); });
      };
      cases.push_back({"fill/" + std::string(o.name) + "/" + sizes, OutputFrameBytes(o.output, size), make});
    }
  }
}

}  // namespace

std::vector<TimedCase> FillCases() {
  std::vector<TimedCase> cases;
  AddFills<family1::VideoFamily>(cases, 0, {1920, 1080}, {1280, 720});
  AddFills<family5::VideoFamily>(cases, 1, {3840, 2160}, {1920, 1080});
  return cases;
}

}  // namespace imaging_bench
