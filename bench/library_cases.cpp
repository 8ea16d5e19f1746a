// The video processing library's cases.
#include "bench/library_cases.h"

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bench/frame_size.h"
#include "bench/libyuv_counterparts.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "driver/lib/imaging/line_double_copy.h"
#include "driver/lib/imaging/part_join.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/scale_nearest_nv12.h"
#include "driver/lib/imaging/scale_nearest_rgb.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/imaging/yuy2_pad_copy.h"

namespace imaging_bench {

namespace {

// A routine from an input frame into an output frame, and libyuv's counterpart where it has one.
struct Case {
  std::string name;
  // Zero for a routine without an input, as the in-place adjustment; its `run` must then leave
  // `in` alone.
  size_t inputBytes;
  size_t outputBytes;
  // Works on buffers of just `inputBytes` and `outputBytes`, so both sizes must cover what the
  // routine reads and writes at the given size, pitch and field flag.
  std::function<void(const uint8_t* in, uint8_t* out)> run;
  MakeFrameWork libyuv{};
};

constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {4096, 2160}};

// Each `run` outlives this function, so it captures sizes and shared pointers by value; the helper
// lambdas that push into `cases` capture by reference and are called only in here.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Size s : kSizes) {
    const int w = s.width, h = s.height;
    // Transport 1 packs 12 bits a pixel against YUY2's 16: at 1920x1080 that is 3,110,400 bytes
    // against 4,147,200.
    const size_t yuy2 = Yuy2Bytes(s), packed = static_cast<size_t>(w) * h * 3 / 2;
    cases.push_back({"decode/yuy2/" + s.Name(), yuy2, yuy2,
                     [=](const uint8_t* in, uint8_t* out) { imaging::SetDeInterlace(in, out, w, h, false, 0); }});
    cases.push_back({"decode/transport1-reference/" + s.Name(), packed, yuy2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::DecodeTransportMode1(true, in, out, w, h, false, 0);
                     }});
    cases.push_back({"decode/transport1-groups/" + s.Name(), packed, yuy2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::DecodeTransportMode1(false, in, out, w, h, false, 0);
                     }});
    cases.push_back({"decode/transport2/" + s.Name(), static_cast<size_t>(w) * h * 5 / 4, yuy2,
                     [=](const uint8_t* in, uint8_t* out) { imaging::DecodeTransportMode2(in, out, w, h, false, 0); }});
    // The same routine as decode/yuy2 with its field flag set: the input is one field, half the
    // lines, so 2,073,600 bytes fill an output of 4,147,200 at 1920x1080.
    cases.push_back({"deinterlace/" + s.Name(), yuy2 / 2, yuy2,
                     [=](const uint8_t* in, uint8_t* out) { imaging::SetDeInterlace(in, out, w, h, true, 0); }});
    // In place: the output frame is adjusted over and over; the input is not used.
    cases.push_back({"adjust/" + s.Name(), 0, yuy2, [=](const uint8_t*, uint8_t* out) {
                       // The arguments come to 280, 22 and 200, from contrast 140, brightness 150
                       // and saturation 100, the picture that the fill cases set too.
                       imaging::VideoAdjustBuffer(out, w, h, 2 * 140, 150 - 128, 2 * 100);
                     }});
    cases.push_back({"convert/rgb24/" + s.Name(), yuy2, yuy2 * 3 / 2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::VideoConvertYUY2ToRGB(24, true, in, out, w, h, 0);
                     }, LibyuvYuy2ToRgb24(w, h)});
    cases.push_back({"convert/rgb32/" + s.Name(), yuy2, yuy2 * 2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::VideoConvertYUY2ToRGB(32, true, in, out, w, h, 0);
                     }, LibyuvYuy2ToRgb32(w, h)});
    // NV12 takes 12 bits a pixel, 3 / 4 of YUY2: at 1920x1080, 2,073,600 bytes of luma and
    // 1,036,800 of chroma. The output is sized for rows of w bytes.
    cases.push_back({"convert/nv12/" + s.Name(), yuy2, yuy2 * 3 / 4,
                     [=](const uint8_t* in, uint8_t* out) { imaging::VideoConvertYUY2ToNV12(in, out, w, h, w); },
                     LibyuvYuy2ToNv12(w, h)});
    cases.push_back({"transpose/" + s.Name(), yuy2, yuy2,
                     [=](const uint8_t* in, uint8_t* out) { imaging::TransposeYUY2(in, out, w, h, 0); }});
  }

  // Adds a case from one YUY2 frame into another, named by both sizes. `pitch` is the output's
  // bytes a row, with 0 for tight rows; it only sizes the buffer here, so `run` has to pass the
  // same pitch on. 1920x1080 at a pitch of 4096 takes 4,423,680 bytes, and 4,147,200 when tight.
  auto scale = [&](const std::string& kind, Size in, Size out, int pitch,
                   std::function<void(const uint8_t*, uint8_t*)> run, MakeFrameWork libyuv = {}) {
    const size_t outBytes = static_cast<size_t>(pitch > 0 ? pitch : 2 * out.width) * out.height;
    cases.push_back(
        {kind + "/" + in.Name() + "-" + out.Name(), Yuy2Bytes(in), outBytes, std::move(run), std::move(libyuv)});
  };
  auto area = [&](Size in, Size out) {
    // Each case owns its tables, as a pin does.
    auto state = std::make_shared<imaging::AreaScaleState>();
    // `run` holds the shared pointer, so the tables last as long as the case and keep their
    // contents from one call to the next, the untimed warm-up call included.
    scale(
        "area", in, out, 0,
        [=](const uint8_t* s, uint8_t* d) {
          imaging::VideoDownscalerYUY2(state.get(), s, d, in.width, in.height, out.width, out.height, 0);
        },
        LibyuvBoxDownscale422(in.width, in.height, out.width, out.height));
  };
  // The reductions run through 3:2, 2:1, 4:3, 5:4, 3:1 and 6:5, then 2:1 again from 3840x2160; the
  // last is 32:15 across but 2:1 down, so its two directions differ.
  area({1920, 1080}, {1280, 720});
  area({1920, 1080}, {960, 540});
  area({1440, 1080}, {1080, 810});
  area({1280, 720}, {1024, 576});
  area({1920, 1080}, {640, 360});
  area({1920, 1080}, {1600, 900});
  area({3840, 2160}, {1920, 1080});
  area({4096, 2160}, {1920, 1080});

  auto nearest = [&](Size in, Size out, int pitch) {
    scale("nearest", in, out, pitch, [=](const uint8_t* s, uint8_t* d) {
      imaging::VideoScaleNearest(s, d, in.width, in.height, out.width, out.height, pitch);
    });
  };
  // Of the pitches, 4096 and 2816 leave 256 bytes of padding after each row, 3848 and 7688 leave
  // 8, and 0 means tight rows.
  nearest({1280, 720}, {1920, 1080}, 4096);
  nearest({640, 480}, {1920, 1080}, 0);
  nearest({1920, 1080}, {1280, 720}, 2816);
  nearest({4096, 2160}, {1920, 1080}, 3848);
  nearest({1920, 1080}, {3840, 2160}, 7688);

  using Fixed = void (*)(const uint8_t*, uint8_t*);
  // These routines take no sizes: each has its own built in. The sizes given here only name the
  // case and size its buffers, so a pair that is too small for its routine would let it run past
  // them.
  auto fixed = [&](Size in, Size out, Fixed routine) {
    scale("fixed", in, out, 0, [=](const uint8_t* s, uint8_t* d) { routine(s, d); });
  };
  fixed({1280, 720}, {1920, 1080}, imaging::Scale720pTo1080p);
  fixed({1920, 1080}, {1280, 720}, imaging::Scale1080pTo720p);
  fixed({3840, 2160}, {1920, 1080}, imaging::Scale2160pTo1080p);
  fixed({3840, 2160}, {2560, 1440}, imaging::Scale2160pTo1440p);
  fixed({3840, 2160}, {1280, 720}, imaging::Scale2160pTo720p);
  fixed({4096, 2160}, {1920, 1080}, imaging::Scale4096To1080p);
  fixed({4096, 2160}, {2560, 1440}, imaging::Scale4096To1440p);
  fixed({4096, 2160}, {1280, 720}, imaging::Scale4096To720p);
  fixed({2560, 1440}, {1920, 1080}, imaging::Scale1440pTo1080p);
  fixed({2560, 1440}, {1280, 720}, imaging::Scale1440pTo720p);
  fixed({1920, 1080}, {800, 600}, imaging::Scale1080pTo800x600);
  fixed({1280, 720}, {800, 600}, imaging::Crop720pTo800x600);
  fixed({720, 480}, {720, 576}, imaging::LetterboxYUY2);
  // Takes the input's size as arguments, so it does not fit the `Fixed` signature and goes to
  // `scale` directly.
  scale("fixed", {960, 540}, {1920, 1080}, 0, [](const uint8_t* s, uint8_t* d) { imaging::Upscale2x(s, d, 960, 540); });

  // The snapshot fill's own paths: its frame copy, the nearest scaler straight into RGB32, and the scaler with the
  // 4096 limits (area reductions of 4096-wide frames), each with the pin's own tables.
  const Size dci{4096, 2160};
  cases.push_back({"copy/line-doubled/" + dci.Name(), Yuy2Bytes(dci), Yuy2Bytes(dci),
                   [=](const uint8_t* in, uint8_t* out) {
                     imaging::CopyFrameLineDoubled(in, out, dci.width, dci.height, false, 0);
                   }});
  // The two-block fill's joins of the two part buffers: a whole frame tight and at a wider pitch, and a field of
  // 1920x1080i whose lines are doubled; the first part holds half the frame rounded down to 2048 bytes.
  auto join = [&](const std::string& kind, Size frame, int pitch, bool fields) {
    // A field holds every other line, so the parts have 540 rows for 1920x1080; the output below
    // still gets the full height, because the lines are doubled.
    const int rowBytes = 2 * frame.width, rows = fields ? frame.height / 2 : frame.height;
    const uint32_t total = static_cast<uint32_t>(rowBytes) * rows;
    // Dividing before multiplying keeps the length a multiple of 2048. The progressive 1920x1080
    // gives 1012 * 2048 = 2,072,576 bytes, which ends 2,816 bytes into row 539 (counted from 0);
    // the field gives 506 * 2048 = 1,036,288, which ends 3,328 bytes into row 269. At 4096x2160
    // the split is 8,847,360 bytes, exactly 1080 rows. The cases thus cover a cut inside a row and
    // one between rows.
    const uint32_t firstLength = static_cast<uint32_t>(frame.width) * frame.height / (fields ? 4096 : 2048) * 2048;
    const size_t outBytes = static_cast<size_t>(pitch > 0 ? pitch : rowBytes) * frame.height;
    // Made while the list is built, not when the case runs, and kept as long as the case; the
    // first part is the start of the `in` buffer, which is allocated at the full `total`.
    auto second = std::make_shared<Bytes>(RandomFrame(total - firstLength));
    cases.push_back({"join/" + kind + "/" + frame.Name(), total, outBytes, [=](const uint8_t* in, uint8_t* out) {
                       if (fields) {
                         imaging::JoinFieldPartsLineDoubled(in, firstLength, second->data(), total - firstLength, out,
                                                            rowBytes, rows, pitch);
                       } else {
                         imaging::JoinFrameParts(in, firstLength, second->data(), total - firstLength, out, rowBytes,
                                                 rows, pitch);
                       }
                     }});
  };
  join("tight", dci, 0, false);
  join("pitched", {1920, 1080}, 4096, false);
  join("fields", {1920, 1080}, 0, true);
  auto nearestRgb = [&](Size in, Size out) {
    cases.push_back({"nearest-rgb32/" + in.Name() + "-" + out.Name(), Yuy2Bytes(in), 2 * Yuy2Bytes(out),
                     [=](const uint8_t* s, uint8_t* d) {
                       imaging::VideoScaleYUY2ToRgbNearest(32, true, s, d, in.width, in.height, out.width, out.height,
                                                           0);
                     }});
  };
  nearestRgb({1280, 720}, {1920, 1080});
  nearestRgb({1280, 720}, {1280, 720});
  // The two-block fill's direct NV12 scaler: an enlargement, the same size (plain de-interleaving) and a 4K reduction.
  auto nearestNv12 = [&](Size in, Size out) {
    cases.push_back({"nearest-nv12/" + in.Name() + "-" + out.Name(), Yuy2Bytes(in), Yuy2Bytes(out) * 3 / 4,
                     [=](const uint8_t* s, uint8_t* d) {
                       imaging::VideoScaleYUY2ToNv12Nearest(s, d, in.width, in.height, out.width, out.height, 0);
                     }});
  };
  nearestNv12({1280, 720}, {1920, 1080});
  nearestNv12({1920, 1080}, {1920, 1080});
  nearestNv12({3840, 2160}, {1920, 1080});
  auto scaler4096 = [&](Size in, Size out) {
    auto state = std::make_shared<imaging::AreaScaleStateOf<4096>>();
    scale("scaler-4096", in, out, 0, [=](const uint8_t* s, uint8_t* d) {
      imaging::VideoScalerYUY2(imaging::kScalerLimits4096, state.get(), s, d, in.width, in.height, out.width,
                               out.height, 0);
    });
  };
  scaler4096(dci, {1920, 1080});
  scaler4096(dci, {1280, 720});

  // The standard-definition boards' own paths: their YUY2 copy with the black last row and their field doubling,
  // the letterbox at a padded pitch, and their scaler limits reducing a whole 1024 x 768 capture buffer.
  for (const Size sd : {Size{720, 480}, Size{720, 576}}) {
    const int w = sd.width, h = sd.height;
    cases.push_back({"decode/yuy2-blank-last/" + sd.Name(), Yuy2Bytes(sd), Yuy2Bytes(sd),
                     [=](const uint8_t* in, uint8_t* out) {
                       imaging::SetDeInterlaceBlankLast(in, out, w, h, false, 0);
                     }});
    cases.push_back({"deinterlace-blank-last/" + sd.Name(), Yuy2Bytes(sd) / 2, Yuy2Bytes(sd),
                     [=](const uint8_t* in, uint8_t* out) {
                       imaging::SetDeInterlaceBlankLast(in, out, w, h, true, 0);
                     }});
  }
  // 0x180000 is 1,572,864, the byte count of a 1024x768 YUY2 frame, which the first scaler-sd case
  // reads.
  constexpr imaging::ScalerLimits kSdLimits{4096, 0x180000, true};
  // 1440 is the tight row of 720 pixels and 1536 adds 96 bytes to it. The pitch goes into the name
  // because the sizes alone would give both cases the same one.
  for (const int pitch : {1440, 1536}) {
    scale("letterbox-" + std::to_string(pitch), {720, 480}, {720, 576}, pitch, [=](const uint8_t* s, uint8_t* d) {
      imaging::LetterboxYUY2_720x480To576(s, d, pitch);
    });
  }
  auto scalerSd = [&](Size in, Size out) {
    auto state = std::make_shared<imaging::AreaScaleState>();
    scale("scaler-sd", in, out, 0, [=](const uint8_t* s, uint8_t* d) {
      imaging::VideoScalerYUY2(kSdLimits, state.get(), s, d, in.width, in.height, out.width, out.height, 0);
    });
  };
  scalerSd({1024, 768}, {640, 480});
  scalerSd({720, 576}, {720, 480});

  // The repeat-tail variants of the YUY2 copy and the transport-1 decoder, and the YUY2 copy into padded rows, at
  // the 1080p class of input they serve (tight rows).
  {
    const Size hd{1920, 1080};
    const int w = hd.width, h = hd.height;
    const size_t yuy2 = Yuy2Bytes(hd), packed = static_cast<size_t>(w) * h * 3 / 2;
    cases.push_back({"decode/yuy2-repeat-tail/" + hd.Name(), yuy2, yuy2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::SetDeInterlaceRepeatTail(in, out, w, h, false);
                     }});
    cases.push_back({"deinterlace-repeat-tail/" + hd.Name(), yuy2 / 2, yuy2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::SetDeInterlaceRepeatTail(in, out, w, h, true);
                     }});
    cases.push_back({"decode/transport1-repeat-tail/" + hd.Name(), packed, yuy2, [=](const uint8_t* in, uint8_t* out) {
                       imaging::DecodeTransportMode1RepeatTail(in, out, w, h, false);
                     }});
    cases.push_back({"decode/transport1-repeat-tail-fields/" + hd.Name(), packed / 2, yuy2,
                     [=](const uint8_t* in, uint8_t* out) {
                       imaging::DecodeTransportMode1RepeatTail(in, out, w, h, true);
                     }});
  }
  // The older-generation boards' transport-1 decoder with its two black last rows, at the sizes they deliver.
  for (const Size s : {Size{1920, 1080}, Size{1280, 720}}) {
    const int w = s.width, h = s.height;
    cases.push_back({"decode/transport1-black-tail/" + s.Name(), static_cast<size_t>(w) * h * 3 / 2, Yuy2Bytes(s),
                     [=](const uint8_t* in, uint8_t* out) { imaging::DecodeTransportMode1BlackTail(in, out, w, h); }});
  }
  auto padded = [&](Size frame, int pitch) {
    // Input and output have one size and differ only in the pitch, 8 bytes more than the tight
    // 3840 and 2560; the output at 1920x1080 is 3848 * 1080 = 4,155,840 bytes.
    scale("copy/yuy2-padded-" + std::to_string(pitch), frame, frame, pitch, [=](const uint8_t* s, uint8_t* d) {
      imaging::CopyYuy2RowsPadded(s, d, frame.width, frame.height, pitch);
    });
  };
  padded({1920, 1080}, 3848);
  padded({1280, 720}, 2568);
  return cases;
}


}  // namespace

// Turns each Case into a TimedCase whose `make` allocates the frames only when called; until then
// the list holds little more than the scaler states and the second parts of the joins.
std::vector<TimedCase> LibraryCases() {
  std::vector<TimedCase> timed;
  for (Case& c : Cases()) {
    // `run` is copied, as `c` goes away with the loop's list, and the maker may be called more
    // than once: each call gives fresh frames.
    auto make = [inputBytes = c.inputBytes, outputBytes = c.outputBytes, run = c.run] {
      auto input = std::make_shared<Bytes>(RandomFrame(inputBytes));
      // Zero-filled, unlike the input. Shared pointers let copies of the work use the same frames,
      // and let the lambda's const call operator write to the output.
      auto output = std::make_shared<Bytes>(outputBytes);
      return FrameWork([=] { run(input->data(), output->data()); });
    };
    // The larger frame sets the memcpy yardstick: for rgb32 at 1920x1080 the output's 8,294,400
    // bytes, for an area downscale the input's.
    timed.push_back({std::move(c.name), std::max(c.inputBytes, c.outputBytes), std::move(make), std::move(c.libyuv)});
  }
  return timed;
}

}  // namespace imaging_bench
