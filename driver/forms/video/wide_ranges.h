// The 158 video data ranges that the wide-input boards' pins share as one table, the list both pins offer, and the
// component GUID of their video filters. YUY2 rows 0-55, NV12 56-107, RGB32 108-132, RGB24 133-157; sizes above
// 1920 x 1200 come in YUY2 and NV12 only. The order is the pins' preference order. The table is defined here, once
// for every family that offers it, so that each links it through the header alone.
#pragma once

#include "driver/lib/ks/common_rgb_rows.h"
#include "driver/lib/ks/video_range.h"

namespace forms::wide {

constexpr ULONG kVideoRangeCount = 158;

namespace rows {

using F = VideoFormat;
using R = FrameRate;

inline constexpr VideoRangeRow kRows[kVideoRangeCount] = {
    // YUY2
    {F::Yuy2, 1920, 1080, R::Fps60},
    {F::Yuy2, 3840, 2160, R::Fps60}, {F::Yuy2, 3840, 2160, R::Fps30}, {F::Yuy2, 3840, 2160, R::Fps50},
    {F::Yuy2, 3840, 2160, R::Fps25},
    {F::Yuy2, 4096, 2160, R::Fps60}, {F::Yuy2, 4096, 2160, R::Fps30}, {F::Yuy2, 4096, 2160, R::Fps50},
    {F::Yuy2, 4096, 2160, R::Fps25},
    {F::Yuy2, 2560, 1440, R::Fps60}, {F::Yuy2, 2560, 1440, R::Fps30}, {F::Yuy2, 2560, 1440, R::Fps50},
    {F::Yuy2, 2560, 1440, R::Fps25}, {F::Yuy2, 2560, 1440, R::Fps120}, {F::Yuy2, 2560, 1440, R::Fps144},
    {F::Yuy2, 2560, 2048, R::Fps60}, {F::Yuy2, 2560, 1920, R::Fps60}, {F::Yuy2, 2560, 1080, R::Fps60},
    {F::Yuy2, 3440, 1440, R::Fps60},
    {F::Yuy2, 1920, 1080, R::Fps30}, {F::Yuy2, 1920, 1080, R::Fps50}, {F::Yuy2, 1920, 1080, R::Fps5994},
    {F::Yuy2, 1920, 1080, R::Fps25}, {F::Yuy2, 1920, 1080, R::Fps120}, {F::Yuy2, 1920, 1080, R::Fps144},
    {F::Yuy2, 1920, 1080, R::Fps240},
    {F::Yuy2, 1280, 720, R::Fps60}, {F::Yuy2, 1280, 720, R::Fps30}, {F::Yuy2, 1280, 720, R::Fps50},
    {F::Yuy2, 1280, 720, R::Fps5994}, {F::Yuy2, 1280, 720, R::Fps25}, {F::Yuy2, 1280, 720, R::Fps120},
    {F::Yuy2, 1280, 720, R::Fps144}, {F::Yuy2, 1280, 720, R::Fps240},
    {F::Yuy2, 1440, 900, R::Fps60}, {F::Yuy2, 1440, 1050, R::Fps60}, {F::Yuy2, 1024, 768, R::Fps60},
    {F::Yuy2, 1024, 600, R::Fps60}, {F::Yuy2, 1280, 800, R::Fps60}, {F::Yuy2, 1280, 768, R::Fps60},
    {F::Yuy2, 1280, 960, R::Fps60}, {F::Yuy2, 1360, 768, R::Fps60}, {F::Yuy2, 1680, 1050, R::Fps60},
    {F::Yuy2, 1280, 1050, R::Fps60}, {F::Yuy2, 640, 480, R::Fps60}, {F::Yuy2, 800, 600, R::Fps60},
    {F::Yuy2, 800, 600, R::Fps30}, {F::Yuy2, 1600, 1200, R::Fps60}, {F::Yuy2, 1920, 1200, R::Fps60},
    {F::Yuy2, 1600, 900, R::Fps60}, {F::Yuy2, 1280, 1024, R::Fps60}, {F::Yuy2, 720, 576, R::Fps50},
    {F::Yuy2, 720, 576, R::Fps25}, {F::Yuy2, 720, 480, R::Fps60}, {F::Yuy2, 720, 480, R::Fps30},
    {F::Yuy2, 720, 400, R::Fps60},
    // NV12
    {F::Nv12, 3840, 2160, R::Fps60}, {F::Nv12, 3840, 2160, R::Fps50}, {F::Nv12, 3840, 2160, R::Fps25},
    {F::Nv12, 3840, 2160, R::Fps30},
    {F::Nv12, 4096, 2160, R::Fps60}, {F::Nv12, 4096, 2160, R::Fps50}, {F::Nv12, 4096, 2160, R::Fps30},
    {F::Nv12, 4096, 2160, R::Fps25},
    {F::Nv12, 2560, 1440, R::Fps60}, {F::Nv12, 2560, 1440, R::Fps50}, {F::Nv12, 2560, 1440, R::Fps30},
    {F::Nv12, 2560, 1440, R::Fps25}, {F::Nv12, 2560, 1440, R::Fps120}, {F::Nv12, 2560, 1440, R::Fps144},
    {F::Nv12, 2560, 2048, R::Fps60}, {F::Nv12, 2560, 1920, R::Fps60}, {F::Nv12, 2560, 1080, R::Fps60},
    {F::Nv12, 3440, 1440, R::Fps60},
    {F::Nv12, 1920, 1080, R::Fps240}, {F::Nv12, 1920, 1080, R::Fps120}, {F::Nv12, 1920, 1080, R::Fps144},
    {F::Nv12, 1920, 1080, R::Fps60}, {F::Nv12, 1920, 1080, R::Fps50}, {F::Nv12, 1920, 1080, R::Fps30},
    {F::Nv12, 1920, 1080, R::Fps25},
    {F::Nv12, 1280, 720, R::Fps240}, {F::Nv12, 1280, 720, R::Fps120}, {F::Nv12, 1280, 720, R::Fps144},
    {F::Nv12, 1280, 720, R::Fps60}, {F::Nv12, 1280, 720, R::Fps50}, {F::Nv12, 1280, 720, R::Fps30},
    {F::Nv12, 1280, 720, R::Fps25},
    {F::Nv12, 640, 480, R::Fps60}, {F::Nv12, 800, 600, R::Fps60}, {F::Nv12, 1024, 768, R::Fps60},
    {F::Nv12, 1280, 720, R::Fps60},  // listed a second time, as the board's format list has it
    {F::Nv12, 1440, 900, R::Fps60}, {F::Nv12, 1440, 1050, R::Fps60}, {F::Nv12, 1024, 600, R::Fps60},
    {F::Nv12, 1280, 800, R::Fps60}, {F::Nv12, 1360, 768, R::Fps60}, {F::Nv12, 1680, 1050, R::Fps60},
    {F::Nv12, 1280, 1050, R::Fps60}, {F::Nv12, 1600, 1200, R::Fps60}, {F::Nv12, 1920, 1200, R::Fps60},
    {F::Nv12, 1600, 900, R::Fps60}, {F::Nv12, 1280, 1024, R::Fps60}, {F::Nv12, 1280, 960, R::Fps60},
    {F::Nv12, 1280, 768, R::Fps60}, {F::Nv12, 720, 576, R::Fps25}, {F::Nv12, 720, 480, R::Fps30},
    {F::Nv12, 720, 400, R::Fps60},
    OSTREL_COMMON_RGB_ROWS(F::Rgb32),
    OSTREL_COMMON_RGB_ROWS(F::Rgb24),
};

}  // namespace rows

// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
inline constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(rows::kRows);
inline constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

// {F2AA6FE9-1C50-47F9-8EF4-6B01662042ED}: Manufacturer, Product, Component and Name of every filter over these ranges.
inline constexpr GUID kComponentGuid = {0xF2AA6FE9, 0x1C50, 0x47F9, {0x8E, 0xF4, 0x6B, 0x01, 0x66, 0x20, 0x42, 0xED}};

}  // namespace forms::wide
