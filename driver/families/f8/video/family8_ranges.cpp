// Board family 8's video formats, in the pins' preference order: YUY2 rows 0-8, NV12 rows 9-14, RGB32 rows 15-22.
// Match Input moves the first YUY2 row of the input's size to the front.
#include "driver/families/f8/video/family8_ranges.h"

namespace family8 {
namespace {

using F = VideoFormat;
using R = FrameRate;

constexpr VideoRangeRow kRows[kVideoRangeCount] = {
    {F::Yuy2, 1920, 1080, R::Fps30},  {F::Yuy2, 1920, 1080, R::Fps25},  {F::Yuy2, 1280, 720, R::Fps30},
    {F::Yuy2, 1280, 720, R::Fps25},   {F::Yuy2, 640, 480, R::Fps60},    {F::Yuy2, 800, 600, R::Fps25},
    {F::Yuy2, 800, 600, R::Fps30},    {F::Yuy2, 720, 480, R::Fps30},    {F::Yuy2, 720, 576, R::Fps25},
    {F::Nv12, 1920, 1080, R::Fps30},  {F::Nv12, 1920, 1080, R::Fps25},  {F::Nv12, 640, 480, R::Fps60},
    {F::Nv12, 800, 600, R::Fps60},    {F::Nv12, 720, 480, R::Fps30},    {F::Nv12, 720, 576, R::Fps25},
    {F::Rgb32, 1920, 1080, R::Fps25}, {F::Rgb32, 1920, 1080, R::Fps30}, {F::Rgb32, 1280, 720, R::Fps30},
    {F::Rgb32, 1280, 720, R::Fps25},  {F::Rgb32, 640, 480, R::Fps30},   {F::Rgb32, 800, 600, R::Fps30},
    {F::Rgb32, 720, 480, R::Fps30},   {F::Rgb32, 720, 576, R::Fps25},
};

}  // namespace

constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows);
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family8
