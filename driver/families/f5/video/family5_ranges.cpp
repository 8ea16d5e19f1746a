// Board family 5's video formats: 48 YUY2 modes up to 4096 x 2160 and 2560 x 1440 at 144, 40 NV12 modes (1280 x 720
// at 60 listed twice, as the board's format list has it), and the same 25 modes in RGB32 and in RGB24. The order is
// the pins' preference order; Match Input moves the first YUY2 row of the input's size to the front.
#include "driver/families/f5/video/family5_ranges.h"

namespace family5 {
namespace {

using F = VideoFormat;
using R = FrameRate;

// The modes offered in both RGB formats, in their order.
struct Mode {
  // Carries no format, because MakeRows pairs each mode with both RGB formats.
  USHORT width, height;
  FrameRate rate;
};
constexpr ULONG kRgbModeCount = 25;
// An edit here changes two rows of the final table, one per RGB format, so kVideoRangeCount moves
// by two for each mode added or removed.
constexpr Mode kRgbModes[kRgbModeCount] = {
    {1920, 1080, R::Fps60}, {1920, 1080, R::Fps50}, {1920, 1080, R::Fps25}, {1920, 1080, R::Fps30},
    {1280, 720, R::Fps60},  {1280, 720, R::Fps50},  {640, 480, R::Fps60},   {800, 600, R::Fps60},
    {1024, 768, R::Fps60},  {1440, 900, R::Fps60},  {1440, 1050, R::Fps60}, {1024, 600, R::Fps60},
    {1280, 800, R::Fps60},  {1360, 768, R::Fps60},  {1680, 1050, R::Fps60}, {1280, 1050, R::Fps60},
    {1600, 1200, R::Fps60}, {1920, 1200, R::Fps60}, {1600, 900, R::Fps60},  {1280, 1024, R::Fps60},
    {1280, 960, R::Fps60},  {1280, 768, R::Fps60},  {720, 576, R::Fps25},   {720, 480, R::Fps30},
    {720, 400, R::Fps60},
};

constexpr ULONG kYuy2Count = 48;
constexpr ULONG kNv12Count = 40;
// Order matters within a size as well, since Match Input takes the first YUY2 row that fits: a
// 3840 x 2160 input gets row 1 at 30, not row 2 at 25, and 2560 x 1440 gets row 5 at 60, not row
// 10 at 144. Keep the two counts equal to the rows written: a surplus row fails to compile, but a
// shortfall only leaves zeroed rows at the end. The repeated NV12 mode sits at rows 64 and 71.
constexpr VideoRangeRow kYuy2AndNv12Rows[kYuy2Count + kNv12Count] = {
    // YUY2, rows 0-47.
    {F::Yuy2, 1920, 1080, R::Fps60},   {F::Yuy2, 3840, 2160, R::Fps30},  {F::Yuy2, 3840, 2160, R::Fps25},
    {F::Yuy2, 4096, 2160, R::Fps30},   {F::Yuy2, 4096, 2160, R::Fps25},  {F::Yuy2, 2560, 1440, R::Fps60},
    {F::Yuy2, 2560, 1440, R::Fps30},   {F::Yuy2, 2560, 1440, R::Fps50},  {F::Yuy2, 2560, 1440, R::Fps25},
    {F::Yuy2, 2560, 1440, R::Fps120},  {F::Yuy2, 2560, 1440, R::Fps144}, {F::Yuy2, 2560, 2048, R::Fps60},
    {F::Yuy2, 2560, 1920, R::Fps60},   {F::Yuy2, 2560, 1080, R::Fps60},  {F::Yuy2, 2560, 1024, R::Fps60},
    {F::Yuy2, 2560, 1024, R::Fps50},   {F::Yuy2, 3440, 1440, R::Fps30},  {F::Yuy2, 1920, 1080, R::Fps30},
    {F::Yuy2, 1920, 1080, R::Fps50},   {F::Yuy2, 1920, 1080, R::Fps5994}, {F::Yuy2, 1920, 1080, R::Fps25},
    {F::Yuy2, 1280, 720, R::Fps60},    {F::Yuy2, 1280, 720, R::Fps30},   {F::Yuy2, 1280, 720, R::Fps50},
    {F::Yuy2, 1280, 720, R::Fps5994},  {F::Yuy2, 1280, 720, R::Fps25},   {F::Yuy2, 1440, 900, R::Fps60},
    {F::Yuy2, 1440, 1050, R::Fps60},   {F::Yuy2, 1024, 768, R::Fps60},   {F::Yuy2, 1024, 600, R::Fps60},
    {F::Yuy2, 1280, 800, R::Fps60},    {F::Yuy2, 1280, 768, R::Fps60},   {F::Yuy2, 1280, 960, R::Fps60},
    {F::Yuy2, 1360, 768, R::Fps60},    {F::Yuy2, 1680, 1050, R::Fps60},  {F::Yuy2, 1280, 1050, R::Fps60},
    {F::Yuy2, 640, 480, R::Fps60},     {F::Yuy2, 800, 600, R::Fps60},    {F::Yuy2, 800, 600, R::Fps30},
    {F::Yuy2, 1600, 1200, R::Fps60},   {F::Yuy2, 1920, 1200, R::Fps60},  {F::Yuy2, 1600, 900, R::Fps60},
    {F::Yuy2, 1280, 1024, R::Fps60},   {F::Yuy2, 720, 576, R::Fps50},    {F::Yuy2, 720, 576, R::Fps25},
    {F::Yuy2, 720, 480, R::Fps60},     {F::Yuy2, 720, 480, R::Fps30},    {F::Yuy2, 720, 400, R::Fps60},
    // NV12, rows 48-87.
    {F::Nv12, 3840, 2160, R::Fps25},   {F::Nv12, 3840, 2160, R::Fps30},  {F::Nv12, 4096, 2160, R::Fps30},
    {F::Nv12, 4096, 2160, R::Fps25},   {F::Nv12, 2560, 1440, R::Fps60},  {F::Nv12, 2560, 1440, R::Fps50},
    {F::Nv12, 2560, 1440, R::Fps30},   {F::Nv12, 2560, 1440, R::Fps25},  {F::Nv12, 2560, 2048, R::Fps60},
    {F::Nv12, 2560, 1920, R::Fps60},   {F::Nv12, 2560, 1080, R::Fps60},  {F::Nv12, 2560, 1024, R::Fps60},
    {F::Nv12, 1920, 1080, R::Fps60},   {F::Nv12, 1920, 1080, R::Fps50},  {F::Nv12, 1920, 1080, R::Fps30},
    {F::Nv12, 1920, 1080, R::Fps25},   {F::Nv12, 1280, 720, R::Fps60},   {F::Nv12, 1280, 720, R::Fps50},
    {F::Nv12, 1280, 720, R::Fps30},    {F::Nv12, 1280, 720, R::Fps25},   {F::Nv12, 640, 480, R::Fps60},
    {F::Nv12, 800, 600, R::Fps60},     {F::Nv12, 1024, 768, R::Fps60},   {F::Nv12, 1280, 720, R::Fps60},
    {F::Nv12, 1440, 900, R::Fps60},    {F::Nv12, 1440, 1050, R::Fps60},  {F::Nv12, 1024, 600, R::Fps60},
    {F::Nv12, 1280, 800, R::Fps60},    {F::Nv12, 1360, 768, R::Fps60},   {F::Nv12, 1680, 1050, R::Fps60},
    {F::Nv12, 1280, 1050, R::Fps60},   {F::Nv12, 1600, 1200, R::Fps60},  {F::Nv12, 1920, 1200, R::Fps60},
    {F::Nv12, 1600, 900, R::Fps60},    {F::Nv12, 1280, 1024, R::Fps60},  {F::Nv12, 1280, 960, R::Fps60},
    {F::Nv12, 1280, 768, R::Fps60},    {F::Nv12, 720, 576, R::Fps25},    {F::Nv12, 720, 480, R::Fps30},
    {F::Nv12, 720, 400, R::Fps60},
};

// The YUY2 and NV12 rows, then the RGB modes in RGB32 and again in RGB24.
constexpr auto MakeRows() {
  // A function cannot return a bare array, so the rows travel inside a local struct, which callers
  // reach through auto.
  struct Rows {
    VideoRangeRow rows[kVideoRangeCount];
  } table{};
  ULONG n = 0;
  // Copied in place, so row numbers here are also the final ones; n leaves this loop at 88.
  for (const VideoRangeRow& row : kYuy2AndNv12Rows) table.rows[n++] = row;
  constexpr F kRgbFormats[] = {F::Rgb32, F::Rgb24};
  // Format is the outer loop, so the 25 RGB32 rows (88 to 112) stay together ahead of the RGB24
  // ones (113 to 137). Mode 4, 1280 x 720 at 60, lands at rows 92 and 117.
  for (const F format : kRgbFormats)
    for (const Mode& mode : kRgbModes) table.rows[n++] = VideoRangeRow{format, mode.width, mode.height, mode.rate};
  return table;
}
// 48 + 40 + 2 x 25 = 138. The factor 2 is the length of kRgbFormats, so another format there has
// to change it too.
static_assert(kYuy2Count + kNv12Count + 2 * kRgbModeCount == kVideoRangeCount, "every row once");

// Evaluated at compile time, where a write past the last row is an error instead of a memory
// overrun.
constexpr auto kRows = MakeRows();

}  // namespace

// constinit makes the build fail if the table would need code at load time, yet leaves it
// writable, which constexpr would not.
constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows.rows);
// Its entries point into VideoDataRanges itself, so both need static storage and share one order.
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family5
