// Board family 7's video data ranges: each offers frame intervals from its own rate's up to 64 s.
#include "driver/families/f7/video/family7_ranges.h"

namespace family7 {
namespace {

constexpr LONGLONG kLongestInterval = 640000000;  // 64 s in 100 ns units

constexpr VideoRangeRow Row(USHORT width, USHORT height, FrameRate rate) {
  return {VideoFormat::Yuy2, width, height, rate, kLongestInterval};
}

constexpr VideoRangeRow kRows[kVideoRangeCount] = {
    Row(1920, 1080, FrameRate::Fps60), Row(1920, 1080, FrameRate::Fps30), Row(1920, 1080, FrameRate::Fps50),
    Row(1920, 1080, FrameRate::Fps5994), Row(1920, 1080, FrameRate::Fps25), Row(1280, 720, FrameRate::Fps60),
    Row(1280, 720, FrameRate::Fps30), Row(1280, 720, FrameRate::Fps50), Row(1280, 720, FrameRate::Fps5994),
    Row(1280, 720, FrameRate::Fps25), Row(800, 600, FrameRate::Fps60), Row(800, 600, FrameRate::Fps30),
};

}  // namespace

constinit VideoRangeTable<kVideoRangeCount> VideoDataRanges = BuildVideoRanges(kRows);
constinit VideoRangeList<kVideoRangeCount> VideoDataRangeList = PointToVideoRanges(VideoDataRanges);

}  // namespace family7
