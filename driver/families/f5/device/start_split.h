// The frame split every family-5 channel is given at Add and at each identification, before any input was taken:
// a 1920 x 1080 frame in the board's transport.
#pragma once

#include "driver/common/kernel.h"

namespace family5 {

constexpr ULONG kStartWidth = 1920;
constexpr ULONG kStartHeight = 1080;

}  // namespace family5
