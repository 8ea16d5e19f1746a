// Board family 6's video formats: 33 modes up to 1920 x 1200, with 1080 x 1920 portrait modes, first all in YUY2 and
// then each in RGB24, RGB32 and NV12 side by side. The order is the pin's preference order; Match Input moves the
// first YUY2 row of the input's size to the front.
#include "driver/families/f6/video/family6_ranges.h"

namespace family6 {
namespace {

using F = VideoFormat;
using R = FrameRate;

struct Mode {
  USHORT width, height;
  FrameRate rate;
};
constexpr ULONG kModeCount = 33;
constexpr Mode kModes[kModeCount] = {
    {1920, 1080, R::Fps60}, {1920, 1080, R::Fps30}, {1920, 1080, R::Fps50},  {1920, 1080, R::Fps5994},
    {1920, 1080, R::Fps25}, {1280, 720, R::Fps60},  {1280, 720, R::Fps30},   {1280, 720, R::Fps50},
    {1280, 720, R::Fps5994}, {1280, 720, R::Fps25}, {1440, 900, R::Fps60},   {1024, 768, R::Fps60},
    {1024, 600, R::Fps60},  {1280, 800, R::Fps60},  {1360, 768, R::Fps60},   {1680, 1050, R::Fps60},
    {1280, 1050, R::Fps60}, {640, 480, R::Fps60},   {800, 600, R::Fps60},    {800, 600, R::Fps30},
    {1600, 1200, R::Fps60}, {1920, 1200, R::Fps60}, {1600, 900, R::Fps60},   {1280, 1024, R::Fps60},
    {720, 576, R::Fps50},   {720, 576, R::Fps25},   {720, 480, R::Fps60},    {720, 480, R::Fps30},
    {1080, 1920, R::Fps60}, {1080, 1920, R::Fps30}, {1080, 1920, R::Fps50},  {1080, 1920, R::Fps5994},
    {1080, 1920, R::Fps25},
};

// A YUY2 range also offers intervals up to 64 s (in 100 ns units), so that a client may ask for a slow rate.
constexpr LONGLONG kYuy2LongestInterval = 640000000;

// Every mode in YUY2, then every mode as an RGB24, RGB32, NV12 triple.
constexpr auto MakeRows() {
  struct Rows {
    VideoRangeRow rows[kVideoRangeCount];
  } table{};
  ULONG n = 0;
  for (const Mode& mode : kModes)
    table.rows[n++] = VideoRangeRow{F::Yuy2, mode.width, mode.height, mode.rate, kYuy2LongestInterval};
  constexpr F kTriple[] = {F::Rgb24, F::Rgb32, F::Nv12};
  for (const Mode& mode : kModes)
    for (const F format : kTriple)
      table.rows[n++] = VideoRangeRow{format, mode.width, mode.height, mode.rate};
  return table;
}
static_assert(4 * kModeCount == kVideoRangeCount, "every mode in four formats");

constexpr auto kRows = MakeRows();

}  // namespace

constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows.rows);
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family6
