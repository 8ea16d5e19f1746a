// Every fast row kind this machine runs (SSE2, AVX2) gives the same bytes as the reference rows, for every plane
// function that has them; and an AVX2 frame whose state save fails runs on the SSE2 rows.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/row_path.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/xstate.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

// One call of a plane function: sizes of its source and destination, and the call.
struct Operation {
  std::string name;
  size_t sourceBytes;
  size_t destinationBytes;
  std::function<void(const uint8_t* source, uint8_t* destination)> run;
};

// Sources of three kinds: random, all 0 and all 255 (the extremes of every sum and clamp).
Bytes SourceFor(size_t bytes, int kind, uint32_t seed) {
  if (kind == 0) return imaging_test::RandomBytes(bytes, seed);
  return Bytes(bytes, kind == 1 ? 0 : 255);
}

// Runs `op` on one row path: source and destination end at guard pages; the destination starts pre-filled, so
// bytes a path writes out of place differ from the other path's.
Bytes RunOn(RowPath path, const Operation& op, const Bytes& source) {
  imaging_test::UseRowPath(path);
  GuardedBuffer in(source.size()), out(op.destinationBytes);
  in.CopyFrom(source);
  imaging_test::FillPattern(out.data(), out.size(), 0x5A);
  op.run(in.data(), out.data());
  imaging_test::UseRowPath(RowPath::Fast);
  return out.Bytes();
}

void ExpectPathsAgree(const std::vector<Operation>& operations) {
  uint32_t seed = 1;
  for (const Operation& op : operations) {
    for (int kind = 0; kind < 3; ++kind) {
      const Bytes source = SourceFor(op.sourceBytes, kind, seed++);
      const Bytes reference = RunOn(RowPath::Reference, op, source);
      for (RowPath path : imaging_test::FastRowPathsHere()) {
        ASSERT_TRUE(reference == RunOn(path, op, source))
            << imaging_test::RowPathName(path) << " " << op.name << " source kind " << kind;
      }
    }
  }
}

std::string Name(const char* what, int w, int h, int pitch, const char* more = "") {
  return std::string(what) + " " + std::to_string(w) + "x" + std::to_string(h) + " pitch " + std::to_string(pitch) +
         more;
}

TEST(FastRowsMatchReference, TransportDecoders) {
  std::vector<Operation> ops;
  for (int mode = 0; mode < 3; ++mode) {
    const int step = mode == 0 ? 8 : 16;
    for (int w = step; w <= 10 * step; w += step) {
      for (int h : {1, 2, 3, 4, 5, 6, 7, 9}) {
        for (bool interlaced : {false, true}) {
          for (int padding : {0, 3}) {
            const int pitch = 2 * w + padding;
            const int lines = interlaced ? h / 2 : h;
            // Exactly the frame's bytes, so that a read past them faults: transport 2 has cycles of
            // 1.5w + w + 1.5w + w bytes.
            const int cycleTail[] = {0, 3 * w / 2, 5 * w / 2, 4 * w};
            const size_t sourceBytes =
                static_cast<size_t>(mode == 2 ? lines / 4 * 5 * w + cycleTail[lines % 4] : 3 * w / 2 * lines);
            ops.push_back({Name(mode == 0 ? "reference layout" : (mode == 1 ? "group layout" : "transport 2"), w, h,
                                pitch, interlaced ? " interlaced" : ""),
                           sourceBytes, static_cast<size_t>(pitch) * h, [=](const uint8_t* s, uint8_t* d) {
                             if (mode == 2) {
                               imaging::DecodeTransportMode2(s, d, w, h, interlaced, pitch);
                             } else {
                               imaging::DecodeTransportMode1(mode == 0, s, d, w, h, interlaced, pitch);
                             }
                           }});
          }
        }
      }
    }
  }
  // The black-tail variant: tight rows, progressive only, exactly h lines of source.
  for (int w = 8; w <= 80; w += 8) {
    for (int h : {1, 2, 3, 4, 5, 6, 7, 9}) {
      ops.push_back({Name("black tail", w, h, 2 * w), static_cast<size_t>(3 * w / 2 * h),
                     static_cast<size_t>(2 * w * h),
                     [=](const uint8_t* s, uint8_t* d) { imaging::DecodeTransportMode1BlackTail(s, d, w, h); }});
    }
  }
  ExpectPathsAgree(ops);
}

TEST(FastRowsMatchReference, PictureAdjustment) {
  struct Values {
    uint32_t brightness, contrast, saturation;
  };
  const Values settings[] = {{200, 60, 250}, {255, 255, 255}, {1, 0, 0}, {0, 200, 100}, {128, 128, 129}, {90, 140, 30}};
  std::vector<Operation> ops;
  for (const Values& v : settings) {
    const auto adjustment = imaging::MakePictureAdjustment(v.brightness, v.contrast, v.saturation);
    std::vector<int> widths;
    for (int w = 1; w <= 37; w += 3) widths.push_back(w);
    // Around the AVX2 row's blocks of 8 and 32 macropixels, and past two of the latter with every tail.
    for (int w : {62, 64, 66, 80, 128, 142, 143, 158, 206}) widths.push_back(w);
    for (int w : widths) {
      for (int h : {1, 3}) {
        for (int padding : {0, 1, 6}) {
          const int pitch = 2 * w + padding;
          ops.push_back(
              {Name("adjust", w, h, pitch), 0, static_cast<size_t>(pitch) * h,
               [=](const uint8_t*, uint8_t* d) { imaging::VideoAdjustParamsSSE(adjustment, d, w, h, pitch); }});
        }
      }
    }
  }
  ExpectPathsAgree(ops);
}

// Widths past one AVX2 block of 32 pixels and around two, three and four of them, so that each block count meets
// every tail: whole SSE2 blocks of 16 pixels, C macropixels, and the RGB24 last block that has no room to spare.
std::vector<int> ColourWidths(bool even) {
  std::vector<int> widths;
  for (int w = 1; w <= 42; ++w) widths.push_back(w);
  for (int blocks : {2, 3, 4}) {
    for (int d = -3; d <= 3; ++d) widths.push_back(32 * blocks + d);
  }
  for (int d : {-16, 16}) widths.push_back(128 + d);
  std::vector<int> kept;
  for (int w : widths) {
    if ((w % 2 == 0) == even) kept.push_back(w);
  }
  return kept;
}

TEST(FastRowsMatchReference, ColourConversions) {
  std::vector<Operation> ops;
  for (int w : ColourWidths(true)) {
    for (int h : {1, 2, 5}) {
      for (int bitCount : {24, 32}) {
        for (int extra : {0, 3}) {
          const int aligned = (bitCount / 8 * w + 3) / 4 * 4;
          const int pitch = aligned + extra;
          for (bool bottomUp : {false, true}) {
            // Bottom-up frames carry a zero fourth byte, top-down ones the usual 0xFF.
            const uint8_t fourthByte = bottomUp ? 0x00 : 0xFF;
            ops.push_back({Name(bitCount == 24 ? "RGB24" : "RGB32", w, h, pitch, bottomUp ? " bottom-up" : ""),
                           static_cast<size_t>(2 * w * h), static_cast<size_t>(pitch) * h,
                           [=](const uint8_t* s, uint8_t* d) {
                             imaging::VideoConvertYUY2ToRGB(bitCount, bottomUp, s, d, w, h, extra ? pitch : 0,
                                                            fourthByte);
                           }});
          }
        }
      }
    }
  }
  for (int w : ColourWidths(false)) {
    for (int h : {1, 2, 5}) {
      for (int pitch : {w, w + 3}) {
        ops.push_back({Name("NV12", w, h, pitch), static_cast<size_t>(2 * w * h),
                       static_cast<size_t>(pitch) * (h + h / 2),
                       [=](const uint8_t* s, uint8_t* d) { imaging::VideoConvertYUY2ToNV12(s, d, w, h, pitch); }});
      }
    }
  }
  ExpectPathsAgree(ops);
}

// Every Y, U, V triple: one frame per U, a row per V, holding Y 0..255 in order.
TEST(FastRowsMatchReference, RgbOfEveryYuvTriple) {
  constexpr int kWidth = 256, kHeight = 256;
  Bytes frame(2 * kWidth * kHeight);
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < kHeight; ++v) {
      for (int x = 0; x < kWidth; x += 2) {
        uint8_t* macropixel = &frame[2 * (v * kWidth + x)];
        macropixel[0] = static_cast<uint8_t>(x);
        macropixel[1] = static_cast<uint8_t>(u);
        macropixel[2] = static_cast<uint8_t>(x + 1);
        macropixel[3] = static_cast<uint8_t>(v);
      }
    }
    for (int bitCount : {24, 32}) {
      const Operation op{"RGB" + std::to_string(bitCount) + " U " + std::to_string(u), frame.size(),
                         static_cast<size_t>(bitCount / 8 * kWidth * kHeight), [=](const uint8_t* s, uint8_t* d) {
                           imaging::VideoConvertYUY2ToRGB(bitCount, false, s, d, kWidth, kHeight, 0);
                         }};
      const Bytes reference = RunOn(RowPath::Reference, op, frame);
      for (RowPath path : imaging_test::FastRowPathsHere()) {
        ASSERT_TRUE(reference == RunOn(path, op, frame)) << imaging_test::RowPathName(path) << " " << op.name;
      }
    }
  }
}

// The AVX2 rows run inside one extended-state save per plane call over a frame, restored before the call returns;
// a save that fails leaves the frame to the SSE2 rows, with the same bytes.
TEST(FastRowsMatchReference, AvxStateSavedPerFrameOrSse2Instead) {
  if (!imaging::ImagingAvx2Available()) GTEST_SKIP() << "no AVX2 here";
  constexpr int kWidth = 72, kHeight = 5;  // RGB24 rows of 216 bytes need no padding
  const Bytes source = imaging_test::RandomBytes(2 * kWidth * kHeight, 7);
  const std::vector<Operation> ops = {
      {"RGB24", source.size(), 3 * kWidth * kHeight,
       [](const uint8_t* s, uint8_t* d) { imaging::VideoConvertYUY2ToRGB(24, false, s, d, kWidth, kHeight, 0); }},
      {"RGB32", source.size(), 4 * kWidth * kHeight,
       [](const uint8_t* s, uint8_t* d) { imaging::VideoConvertYUY2ToRGB(32, true, s, d, kWidth, kHeight, 0); }},
      {"NV12", source.size(), kWidth * (kHeight + kHeight / 2),
       [](const uint8_t* s, uint8_t* d) { imaging::VideoConvertYUY2ToNV12(s, d, kWidth, kHeight, kWidth); }},
      {"adjust", 0, 2 * kWidth * kHeight,
       [](const uint8_t*, uint8_t* d) {
         imaging::VideoAdjustParamsSSE(imaging::MakePictureAdjustment(90, 140, 30), d, kWidth, kHeight, 0);
       }},
      {"transport 1", source.size(), 2 * kWidth * kHeight,
       [](const uint8_t* s, uint8_t* d) { imaging::DecodeTransportMode1(true, s, d, kWidth, kHeight, false, 0); }},
  };
  for (const Operation& op : ops) {
    const Bytes reference = RunOn(RowPath::Reference, op, source);
    EXPECT_TRUE(reference == RunOn(RowPath::Avx2, op, source)) << op.name;
    EXPECT_EQ(platform::OpenExtendedStateSaves(), 0) << op.name;
    platform::FailNextExtendedStateSave();
    EXPECT_TRUE(reference == RunOn(RowPath::Avx2, op, source)) << op.name << " after a failed save";
    EXPECT_EQ(platform::OpenExtendedStateSaves(), 0) << op.name;
    // The frame asked for the save, so the fault is used up.
    XSTATE_SAVE probe;
    ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &probe), STATUS_SUCCESS) << op.name;
    KeRestoreExtendedProcessorState(&probe);
  }
}

TEST(FastRowsMatchReference, Transpose) {
  std::vector<Operation> ops;
  for (int w = 1; w <= 21; w += 2) {
    for (int h = 1; h <= 19; h += 3) {
      for (int padding : {0, 2}) {
        const int pitch = 2 * h + padding;
        ops.push_back({Name("transpose", w, h, pitch), static_cast<size_t>(2 * w * h), static_cast<size_t>(pitch) * w,
                       [=](const uint8_t* s, uint8_t* d) { imaging::TransposeYUY2(s, d, w, h, padding ? pitch : 0); }});
      }
    }
  }
  ExpectPathsAgree(ops);
}

TEST(FastRowsMatchReference, AreaKernels) {
  struct Ratio {
    int in, out, widthStep;
  };
  // Widths step by whole kernel periods, long enough to leave short last chunks. The ratio kernels, then general
  // reductions: 6:5 (weighed in lanes, its short last chunks gathered), 8:7 (two taps), 7:5 (three), and 16:5 and
  // 7:2 (four taps each, though more than 3:1) gathered from tables.
  const Ratio ratios[] = {{3, 2, 6},  {2, 1, 4},   {4, 3, 8},   {5, 4, 10},  {3, 1, 6},
                          {6, 5, 12}, {8, 7, 16}, {7, 5, 14}, {16, 5, 32}, {7, 2, 14}};
  std::vector<Operation> ops;
  for (const Ratio& r : ratios) {
    for (int W = r.widthStep; W <= 70 * r.widthStep; W += 23 * r.widthStep) {
      for (int rows : {1, 3}) {
        const int H = rows * r.in, w = W / r.in * r.out, h = rows * r.out;
        for (int padding : {0, 2}) {
          const int pitch = 2 * w + padding;
          ops.push_back(
              {Name("area", W, H, pitch), static_cast<size_t>(2 * W * H), static_cast<size_t>(pitch) * h,
               [=](const uint8_t* s, uint8_t* d) { imaging::VideoDownscalerYUY2(nullptr, s, d, W, H, w, h, pitch); }});
        }
      }
    }
  }
  // A whole 1080p frame to 1600 x 900: many chunks and row groups of the 6:5 kernel, tight and at a pitch.
  for (int pitch : {3200, 3208}) {
    ops.push_back({Name("area", 1920, 1080, pitch), static_cast<size_t>(2 * 1920 * 1080),
                   static_cast<size_t>(pitch) * 900, [=](const uint8_t* s, uint8_t* d) {
                     imaging::VideoDownscalerYUY2(nullptr, s, d, 1920, 1080, 1600, 900, pitch);
                   }});
  }
  for (int W : {3840, 4096}) {
    ops.push_back({Name("4K", W, 2160, 3848), static_cast<size_t>(2 * W * 2160), static_cast<size_t>(3848) * 1080,
                   [=](const uint8_t* s, uint8_t* d) {
                     imaging::VideoDownscalerYUY2(nullptr, s, d, W, 2160, 1920, 1080, 3848);
                   }});
  }
  // 4096 x 2160 to 720p: 16:5 across, 3:1 down.
  ops.push_back({Name("4K", 4096, 2160, 2560), static_cast<size_t>(2 * 4096 * 2160), static_cast<size_t>(2560) * 720,
                 [](const uint8_t* s, uint8_t* d) { imaging::VideoDownscalerYUY2(nullptr, s, d, 4096, 2160, 1280, 720, 0); }});
  ExpectPathsAgree(ops);
}

}  // namespace
