// Board family 3's video formats: 640 x 480, 720 x 480 and 720 x 576 in YUY2, NV12, RGB32 and RGB24. The order is the
// pins' preference order, the formats interleaved as the board's format list has them; Match Input moves the
// first YUY2 row of the input's size to the front.
#include "driver/families/f3/video/family3_ranges.h"

namespace family3 {
namespace {

using F = VideoFormat;
using R = FrameRate;

constexpr VideoRangeRow kRows[kVideoRangeCount] = {
    {F::Yuy2, 720, 480, R::Fps60},  {F::Yuy2, 640, 480, R::Fps60},  {F::Yuy2, 720, 576, R::Fps50},
    {F::Yuy2, 720, 576, R::Fps25},  {F::Yuy2, 720, 480, R::Fps30},
    {F::Nv12, 640, 480, R::Fps60},  {F::Nv12, 720, 576, R::Fps25},  {F::Nv12, 720, 480, R::Fps30},
    {F::Rgb32, 640, 480, R::Fps60}, {F::Rgb32, 720, 576, R::Fps25}, {F::Rgb32, 720, 480, R::Fps30},
    {F::Rgb24, 640, 480, R::Fps60}, {F::Rgb24, 720, 576, R::Fps25}, {F::Rgb24, 720, 480, R::Fps30},
    {F::Rgb24, 720, 480, R::Fps60}, {F::Rgb24, 720, 576, R::Fps50},
    {F::Rgb32, 720, 480, R::Fps60}, {F::Rgb32, 720, 576, R::Fps50},
    {F::Nv12, 720, 480, R::Fps60},  {F::Nv12, 720, 576, R::Fps50},
};

}  // namespace

constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows);
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family3
