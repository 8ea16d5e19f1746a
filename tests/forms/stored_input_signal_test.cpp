// The input a filter reports from the geometry the polling thread stored for its channel: the frame size within
// 4096 x 2560 with a field height doubled, nothing without a signal or with the board gone, and the channel always.
#include <gtest/gtest.h>

#include "driver/forms/video/stored_input_signal.h"
#include "driver/forms/video/video_filter.h"
#include "tests/forms/drain_family.h"

namespace {

TEST(StoredInputSignal, ReportsTheStoredFrameSizeWithinTheLimits) {
  struct Case {
    const char* name;
    ULONG width, height, interlaced;
    bool noSignal, lost;
    bool answer;
    ULONG reportedWidth, reportedHeight;
  };
  const Case cases[] = {
      {"3840 x 2160", 3840, 2160, 0, false, false, true, 3840, 2160},
      {"a 1920 x 540 field", 1920, 540, 1, false, false, true, 1920, 1080},
      {"the largest size", 4096, 2560, 0, false, false, true, 4096, 2560},
      {"a field of 1281 lines is 2562 high", 1920, 1281, 1, false, false, false, 0, 0},
      {"wider than 4096", 4098, 2160, 0, false, false, false, 0, 0},
      {"no width", 0, 1080, 0, false, false, false, 0, 0},
      {"no signal", 1920, 1080, 0, true, false, false, 0, 0},
      {"the board is gone", 1920, 1080, 0, false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drain_family::Rig rig;
    forms::ChannelFormat& stored = rig.device.m_ChannelFormat[0][0];
    stored.InputWidth = c.width;
    stored.InputHeight = c.height;
    stored.Interlaced = c.interlaced;
    rig.device.m_bNoSignal[0] = c.noSignal ? 1 : 0;
    rig.device.lost = c.lost;
    CaptureChannelInfo answer{9, 9, 9, 9};
    EXPECT_EQ(forms::GetStoredInputSignalInfo(rig.filter, &answer), c.answer);
    EXPECT_EQ(answer.Channel, 1u);
    EXPECT_EQ(answer.Width, c.reportedWidth);
    EXPECT_EQ(answer.Height, c.reportedHeight);
    EXPECT_EQ(answer.MftSupported, 0u);
  }
}

}  // namespace
