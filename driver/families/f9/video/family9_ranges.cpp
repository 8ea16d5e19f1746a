// Board family 9's video formats, in the pins' preference order: YUY2 rows 0-36 (1920x1080 from 25 fps up, the
// portrait 1080x1920 modes last), NV12 rows 37-60, RGB24 rows 61-85. Match Input moves the first YUY2 row of the
// input's size to the front.
#include "driver/families/f9/video/family9_ranges.h"

namespace family9 {
namespace {

using F = VideoFormat;
using R = FrameRate;

// Position carries meaning here, so a mode cannot be moved freely. For a size listed at several
// rates, the first YUY2 row decides which one Match Input brings forward: a 1280x720 input gets
// row 5 at 60 fps, a 720x576 input row 27 at 50 fps, and a 1920x1080 input row 0 at 25 fps. The
// count must change together with the rows: one row too many fails to compile, but one too few
// compiles and leaves a zeroed row at the end.
constexpr VideoRangeRow kRows[kVideoRangeCount] = {
    // YUY2, rows 0-36.
    {F::Yuy2, 1920, 1080, R::Fps25},  {F::Yuy2, 1920, 1080, R::Fps30},  {F::Yuy2, 1920, 1080, R::Fps50},
    {F::Yuy2, 1920, 1080, R::Fps5994}, {F::Yuy2, 1920, 1080, R::Fps60}, {F::Yuy2, 1280, 720, R::Fps60},
    {F::Yuy2, 1280, 720, R::Fps30},   {F::Yuy2, 1280, 720, R::Fps50},   {F::Yuy2, 1280, 720, R::Fps5994},
    {F::Yuy2, 1280, 720, R::Fps25},   {F::Yuy2, 1440, 900, R::Fps60},   {F::Yuy2, 1440, 1050, R::Fps60},
    {F::Yuy2, 1024, 768, R::Fps60},   {F::Yuy2, 1024, 600, R::Fps60},   {F::Yuy2, 1280, 800, R::Fps60},
    {F::Yuy2, 1280, 768, R::Fps60},   {F::Yuy2, 1280, 960, R::Fps60},   {F::Yuy2, 1360, 768, R::Fps60},
    {F::Yuy2, 1680, 1050, R::Fps60},  {F::Yuy2, 1280, 1050, R::Fps60},  {F::Yuy2, 640, 480, R::Fps60},
    {F::Yuy2, 800, 600, R::Fps60},    {F::Yuy2, 800, 600, R::Fps30},    {F::Yuy2, 1600, 1200, R::Fps60},
    {F::Yuy2, 1920, 1200, R::Fps60},  {F::Yuy2, 1600, 900, R::Fps60},   {F::Yuy2, 1280, 1024, R::Fps60},
    {F::Yuy2, 720, 576, R::Fps50},    {F::Yuy2, 720, 576, R::Fps25},    {F::Yuy2, 720, 480, R::Fps60},
    {F::Yuy2, 720, 480, R::Fps30},    {F::Yuy2, 720, 400, R::Fps60},    {F::Yuy2, 1080, 1920, R::Fps60},
    {F::Yuy2, 1080, 1920, R::Fps30},  {F::Yuy2, 1080, 1920, R::Fps50},  {F::Yuy2, 1080, 1920, R::Fps5994},
    {F::Yuy2, 1080, 1920, R::Fps25},
    // NV12, rows 37-60.
    {F::Nv12, 1920, 1080, R::Fps60},  {F::Nv12, 1920, 1080, R::Fps50},  {F::Nv12, 1920, 1080, R::Fps30},
    {F::Nv12, 1920, 1080, R::Fps25},  {F::Nv12, 640, 480, R::Fps60},    {F::Nv12, 800, 600, R::Fps60},
    {F::Nv12, 1024, 768, R::Fps60},   {F::Nv12, 1280, 720, R::Fps60},   {F::Nv12, 1440, 900, R::Fps60},
    {F::Nv12, 1440, 1050, R::Fps60},  {F::Nv12, 1024, 600, R::Fps60},   {F::Nv12, 1280, 800, R::Fps60},
    {F::Nv12, 1360, 768, R::Fps60},   {F::Nv12, 1680, 1050, R::Fps60},  {F::Nv12, 1280, 1050, R::Fps60},
    {F::Nv12, 1600, 1200, R::Fps60},  {F::Nv12, 1920, 1200, R::Fps60},  {F::Nv12, 1600, 900, R::Fps60},
    {F::Nv12, 1280, 1024, R::Fps60},  {F::Nv12, 1280, 960, R::Fps60},   {F::Nv12, 1280, 768, R::Fps60},
    {F::Nv12, 720, 576, R::Fps25},    {F::Nv12, 720, 480, R::Fps30},    {F::Nv12, 720, 400, R::Fps60},
    // RGB24, rows 61-85.
    {F::Rgb24, 1920, 1080, R::Fps60}, {F::Rgb24, 1920, 1080, R::Fps50}, {F::Rgb24, 1920, 1080, R::Fps25},
    {F::Rgb24, 1920, 1080, R::Fps30}, {F::Rgb24, 1280, 720, R::Fps60},  {F::Rgb24, 1280, 720, R::Fps50},
    {F::Rgb24, 640, 480, R::Fps60},   {F::Rgb24, 800, 600, R::Fps60},   {F::Rgb24, 1024, 768, R::Fps60},
    {F::Rgb24, 1440, 900, R::Fps60},  {F::Rgb24, 1440, 1050, R::Fps60}, {F::Rgb24, 1024, 600, R::Fps60},
    {F::Rgb24, 1280, 800, R::Fps60},  {F::Rgb24, 1360, 768, R::Fps60},  {F::Rgb24, 1680, 1050, R::Fps60},
    {F::Rgb24, 1280, 1050, R::Fps60}, {F::Rgb24, 1600, 1200, R::Fps60}, {F::Rgb24, 1920, 1200, R::Fps60},
    {F::Rgb24, 1600, 900, R::Fps60},  {F::Rgb24, 1280, 1024, R::Fps60}, {F::Rgb24, 1280, 960, R::Fps60},
    {F::Rgb24, 1280, 768, R::Fps60},  {F::Rgb24, 720, 576, R::Fps25},   {F::Rgb24, 720, 480, R::Fps30},
    {F::Rgb24, 720, 400, R::Fps60},
};

}  // namespace

// Built entirely at compile time: constinit rejects an initializer that would need code to run at
// load, yet leaves the table writable, which constexpr would not.
constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows);
// Entries point into the table above rather than holding copies, so a change to a range there
// shows through this list as well. The initializer may take the addresses of the ranges, which are
// constant because the table has static storage, but cannot read their contents: the table is not
// const, and constinit would then fail. VideoFamily hands out Entries as its data ranges.
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family9
