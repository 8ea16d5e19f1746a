// The frame split every family-3 channel is given at Add and at each identification, before any input was taken:
// a 720 x 480 frame in the board's transport.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/frame_split.h"

namespace family3 {

constexpr ULONG kStartWidth = 720;
constexpr ULONG kStartHeight = 480;

inline forms::FrameSplit StartSplit(ULONG transport, ULONG channel) {
  return forms::SplitFrame(transport, channel, kStartWidth, kStartHeight);
}

}  // namespace family3
