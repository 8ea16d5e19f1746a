// libyuv's nearest equivalents, through its public API only.
#include "bench/libyuv_counterparts.h"

#include <libyuv.h>

#include <memory>

namespace imaging_bench {

namespace {

// The cast comes before the product, so the byte sizes built on it are computed in size_t, not
// int.
size_t Pixels(int width, int height) { return static_cast<size_t>(width) * height; }

// A tight 4:2:2 frame as three planes in one block: luma, then U and V at half the width.
struct Planes422 {
  Planes422(int width, int height) : width(width), height(height), bytes(RandomFrame(2 * Pixels(width, height))) {}
  uint8_t* Y() { return bytes.data(); }
  // For 1920x1080 U starts at byte 2,073,600 and V at 3,110,400, and the block ends at 4,147,200.
  // `width` has to be even for the halves to fill the block.
  uint8_t* U() { return Y() + Pixels(width, height); }
  uint8_t* V() { return U() + Pixels(width / 2, height); }

  int width;
  int height;
  Bytes bytes;
};

// A YUY2 frame of `width` x `height` into an output of `outputBytes` by `convert`.
template <class Convert>
MakeFrameWork FromYuy2(int width, int height, size_t outputBytes, Convert convert) {
  // Nothing is allocated until the maker runs; the work it returns shares the two frames, which
  // are freed with its last copy.
  return [=] {
    auto source = std::make_shared<Bytes>(RandomFrame(2 * Pixels(width, height)));
    auto destination = std::make_shared<Bytes>(outputBytes);
    return FrameWork([=] { convert(source->data(), destination->data()); });
  };
}

}  // namespace

MakeFrameWork LibyuvYuy2ToRgb32(int width, int height) {
  return FromYuy2(width, height, 4 * Pixels(width, height), [=](const uint8_t* yuy2, uint8_t* argb) {
    libyuv::YUY2ToARGB(yuy2, 2 * width, argb, 4 * width, width, height);
  });
}

MakeFrameWork LibyuvYuy2ToRgb24(int width, int height) {
  // Needs a frame between the two conversions, so it does not use FromYuy2. The planes' random
  // bytes are overwritten by the first step on each call, and both steps count in the time.
  return [=] {
    auto source = std::make_shared<Bytes>(RandomFrame(2 * Pixels(width, height)));
    auto planes = std::make_shared<Planes422>(width, height);
    auto destination = std::make_shared<Bytes>(3 * Pixels(width, height));
    return FrameWork([=] {
      const int half = width / 2;
      libyuv::YUY2ToI422(source->data(), 2 * width, planes->Y(), width, planes->U(), half, planes->V(), half, width,
                         height);
      libyuv::I422ToRGB24(planes->Y(), width, planes->U(), half, planes->V(), half, destination->data(), 3 * width,
                          width, height);
    });
  };
}

MakeFrameWork LibyuvYuy2ToNv12(int width, int height) {
  return FromYuy2(width, height, Pixels(width, height) * 3 / 2, [=](const uint8_t* yuy2, uint8_t* nv12) {
    // The interleaved U and V follow the luma at once. A row of width / 2 pairs takes `width`
    // bytes, hence the same stride as the luma.
    uint8_t* chroma = nv12 + Pixels(width, height);
    libyuv::YUY2ToNV12(yuy2, 2 * width, nv12, width, chroma, width, width, height);
  });
}

MakeFrameWork LibyuvBoxDownscale422(int inputWidth, int inputHeight, int outputWidth, int outputHeight) {
  return [=] {
    auto source = std::make_shared<Planes422>(inputWidth, inputHeight);
    auto destination = std::make_shared<Planes422>(outputWidth, outputHeight);
    return FrameWork([=] {
      // Chroma is halved across but not down, so the chroma strides are half the width while the
      // heights passed are the full ones.
      libyuv::I422Scale(source->Y(), inputWidth, source->U(), inputWidth / 2, source->V(), inputWidth / 2, inputWidth,
                        inputHeight, destination->Y(), outputWidth, destination->U(), outputWidth / 2,
                        destination->V(), outputWidth / 2, outputWidth, outputHeight, libyuv::kFilterBox);
    });
  };
}

std::string LibyuvVersion() { return std::to_string(LIBYUV_VERSION); }

}  // namespace imaging_bench
