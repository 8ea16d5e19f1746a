// Board family 2's video formats: YUY2 rows 0-55, NV12 56-107, RGB32 108-132, RGB24 133-157. Sizes above
// 1920 x 1200 come in YUY2 and NV12 only. The order is the pins' preference order.
#include "driver/families/f2/video/family2_ranges.h"

#include "driver/lib/ks/common_rgb_rows.h"

namespace family2 {
namespace {

using F = VideoFormat;
using R = FrameRate;

// A row's position is its index in the finished table, so inserting, removing or sorting rows
// shifts every later index and changes which format is preferred; 1920 x 1080 at 60 stands first
// although larger sizes follow. NV12 is not a copy of the YUY2 block: it has its own order and
// lacks five YUY2 rows, among them both 59.94 rates, while 1280 x 720 at 60 stands at rows 84 and
// 91, which makes 56 - 5 + 1 = 52. The array bound rejects a surplus row, but a missing one would
// only leave a zeroed row at the end, so the count must change with the rows.
constexpr VideoRangeRow kRows[kVideoRangeCount] = {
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

}  // namespace

// Constant initialization builds all 158 ranges at compile time, so the table is complete before
// any driver code runs and needs no start-up constructor, which a kernel driver's loader would not
// call. BuildVideoRanges must therefore stay usable in a constant expression. The table is
// constinit but not const, so it remains writable.
constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows);
// Built from the table's addresses, not its contents: a constant initializer may not read the
// values of a writable object, but may point to one with static storage. The table must therefore
// remain a namespace-scope object that outlives every use of the list, and both must keep the same
// count.
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family2
