// Picture controls set at the ends of their range through the ProcAmp property set, as an application sets them:
// with every control at 255 the board's picture-control register reads all ones, and at 0 all zeros; in both the
// board goes on streaming and answering, and is never taken for a vanished board.
#include <gtest/gtest.h>

#include <optional>

#include "sim/pattern/test_picture.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"
#include "tests/video/video_app.h"

namespace {

using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;

constexpr test_boards::BoardId kDualBoard = test_boards::kDual.id;
constexpr size_t kYuy2At640x480 = 20;  // the capture pin's range of YUY2 640x480
// Frames read after the controls are set: at any input rate the polling thread reads the controls back many times
// meanwhile (every 50 ms).
constexpr int kFramesAfterSetting = 30;
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};

struct ChannelInfo {
  ULONG channel, width, height, mft;
};

std::optional<ChannelInfo> GetChannelInfo(HANDLE filter) {
  KSPROPERTY property{};
  property.Set = kCaptureSettingsSet;
  property.Id = 0;
  property.Flags = KSPROPERTY_TYPE_GET;
  ChannelInfo info{};
  DWORD returned = 0;
  if (!DeviceIoControl(filter, IOCTL_KS_PROPERTY, &property, sizeof property, &info, sizeof info, &returned, nullptr))
    return std::nullopt;
  return info;
}

TEST(PictureControls, TheEndsOfTheirRangeKeepTheBoardStreaming) {
  const ULONG controls[] = {KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_VIDEOPROCAMP_CONTRAST,
                            KSPROPERTY_VIDEOPROCAMP_HUE, KSPROPERTY_VIDEOPROCAMP_SATURATION};
  for (LONG value : {255, 0}) {
    SCOPED_TRACE(value);
    // Firmware 123: the board applies the picture controls itself, so the driver writes them to its register.
    CaptureRig rig({RigBoard{kDualBoard, 0, {RigInput{true, 640, 480, false}}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    HANDLE filter = video_test::OpenVideoFilter(L"hdvideo1");
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    HANDLE pin = video_test::RunPin(filter, video_test::kCapturePin, kYuy2At640x480);
    ASSERT_NE(pin, nullptr);
    for (ULONG id : controls) {
      KSPROPERTY_VIDEOPROCAMP_S set{};
      set.Value = value;
      ASSERT_TRUE(video_test::ProcAmp(filter, id, KSPROPERTY_TYPE_SET, &set)) << id << " error " << GetLastError();
    }
    for (int i = 0; i < kFramesAfterSetting; ++i) {
      ks_app::Frame frame(640 * 480 * 2);
      DWORD used = 0;
      ASSERT_TRUE(video_test::ReadFrame(pin, frame, &used)) << "frame " << i;
      ASSERT_TRUE(sim::pattern::DecodeStamp(frame.Data(), 640, 480, 1280).has_value())
          << "frame " << i << " is not a picture the board sent";
    }
    EXPECT_TRUE(rig.WaitForStableInput(0, 0)) << "the input monitor lost the input";
    const std::optional<ChannelInfo> info = GetChannelInfo(filter);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width, 640u) << "the board no longer answers";
    EXPECT_EQ(info->height, 480u);
    for (ULONG id : controls) {
      KSPROPERTY_VIDEOPROCAMP_S got{};
      ASSERT_TRUE(video_test::ProcAmp(filter, id, KSPROPERTY_TYPE_GET, &got)) << id;
      EXPECT_EQ(got.Value, value) << id;
    }
    video_test::StopPin(pin);
    CloseHandle(filter);
  }
}

}  // namespace
