// The 25 sizes and rates that every board family offers in RGB32 and in RGB24, in their order, as video range rows.
#pragma once

#include "driver/lib/ks/video_range.h"

// Expands to the 25 VideoRangeRow initialisers of format `fmt` (a VideoFormat), for a family's range table.
#define OSTREL_COMMON_RGB_ROWS(fmt)                                                                                  \
  {fmt, 1920, 1080, FrameRate::Fps60}, {fmt, 1920, 1080, FrameRate::Fps50}, {fmt, 1920, 1080, FrameRate::Fps25},    \
      {fmt, 1920, 1080, FrameRate::Fps30}, {fmt, 1280, 720, FrameRate::Fps60}, {fmt, 1280, 720, FrameRate::Fps50},   \
      {fmt, 640, 480, FrameRate::Fps60}, {fmt, 800, 600, FrameRate::Fps60}, {fmt, 1024, 768, FrameRate::Fps60},      \
      {fmt, 1440, 900, FrameRate::Fps60}, {fmt, 1440, 1050, FrameRate::Fps60}, {fmt, 1024, 600, FrameRate::Fps60},   \
      {fmt, 1280, 800, FrameRate::Fps60}, {fmt, 1360, 768, FrameRate::Fps60}, {fmt, 1680, 1050, FrameRate::Fps60},   \
      {fmt, 1280, 1050, FrameRate::Fps60}, {fmt, 1600, 1200, FrameRate::Fps60}, {fmt, 1920, 1200, FrameRate::Fps60}, \
      {fmt, 1600, 900, FrameRate::Fps60}, {fmt, 1280, 1024, FrameRate::Fps60}, {fmt, 1280, 960, FrameRate::Fps60},   \
      {fmt, 1280, 768, FrameRate::Fps60}, {fmt, 720, 576, FrameRate::Fps25}, {fmt, 720, 480, FrameRate::Fps30},      \
      {fmt, 720, 400, FrameRate::Fps60}
