// Choosing a stream's format among a pin's offers: what was asked must be offered, what was left open follows the
// input where offered, and a refusal names the option and lists the offers.
#include <gtest/gtest.h>

#include "tools/capture/format_choice.h"

namespace capture_tool {
namespace {

OfferedFormat Offer(PixelFormat format, uint32_t width, uint32_t height, int64_t interval) {
  return OfferedFormat{format, width, height, interval, KS_DATARANGE_VIDEO{}};
}

const std::vector<OfferedFormat> kOffers = {
    Offer(PixelFormat::kYuy2, 1920, 1080, 166666), Offer(PixelFormat::kYuy2, 1920, 1080, 333333),
    Offer(PixelFormat::kYuy2, 1280, 720, 166666),  Offer(PixelFormat::kYuy2, 1280, 720, 166833),
    Offer(PixelFormat::kYuy2, 720, 576, 200000),   Offer(PixelFormat::kNv12, 1280, 720, 166666),
};
const OptionNames kCaptureOptions{"--format", "--size", "--rate"};

TEST(FormatChoice, WhatIsLeftOpenFollowsTheInputWhereOffered) {
  struct Case {
    const char* name;
    FormatRequest request;
    FormatPreference prefer;
    PixelFormat format;
    uint32_t width, height;
    int64_t interval;
  };
  const Case cases[] = {
      {"nothing asked, nothing preferred: the first offer", {}, {}, PixelFormat::kYuy2, 1920, 1080, 166666},
      {"the input's size and rate", {}, {FrameSize{1280, 720}, 59.94}, PixelFormat::kYuy2, 1280, 720, 166833},
      {"the input's rate not offered at its size: the size's first", {}, {FrameSize{1280, 720}, 50}, PixelFormat::kYuy2, 1280, 720, 166666},
      {"the input's size not offered: the first size", {}, {FrameSize{800, 600}, 60}, PixelFormat::kYuy2, 1920, 1080, 166666},
      {"a rate asked for picks the first size offering it", {std::nullopt, std::nullopt, 50.0}, {FrameSize{1280, 720}, 60},
       PixelFormat::kYuy2, 720, 576, 200000},
      {"size and rate asked for", {std::nullopt, FrameSize{1920, 1080}, 30.0}, {}, PixelFormat::kYuy2, 1920, 1080, 333333},
      {"another format", {PixelFormat::kNv12, std::nullopt, std::nullopt}, {FrameSize{1920, 1080}, 60},
       PixelFormat::kNv12, 1280, 720, 166666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<OfferedFormat> chosen =
        ChooseFormat(kOffers, c.request, PixelFormat::kYuy2, c.prefer, kCaptureOptions, "HDVideo1's capture pin", error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(chosen->format, c.format);
    EXPECT_EQ(chosen->width, c.width);
    EXPECT_EQ(chosen->height, c.height);
    EXPECT_EQ(chosen->interval, c.interval);
  }
}

TEST(FormatChoice, ARequestNotOfferedNamesTheOptionAndListsTheOffers) {
  struct Case {
    FormatRequest request;
    const char* message;
  };
  const Case cases[] = {
      {{PixelFormat::kRgb24, std::nullopt, std::nullopt}, "--format: HDVideo1's capture pin offers no RGB24; it offers YUY2, NV12"},
      {{std::nullopt, FrameSize{800, 600}, std::nullopt},
       "--size: HDVideo1's capture pin offers no YUY2 at 800x600; YUY2 is offered at 1920x1080 at 60, 30 fps; "
       "1280x720 at 60, 59.94 fps; 720x576 at 50 fps"},
      {{PixelFormat::kNv12, FrameSize{1920, 1080}, std::nullopt}, "NV12 is offered at 1280x720 at 60 fps"},
      {{std::nullopt, FrameSize{1280, 720}, 30.0}, "--rate: HDVideo1's capture pin offers no YUY2 1280x720 at 30 fps"},
      {{std::nullopt, std::nullopt, 24.0}, "--rate: HDVideo1's capture pin offers no YUY2 at 24 fps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string error;
    EXPECT_FALSE(ChooseFormat(kOffers, c.request, PixelFormat::kYuy2, {}, kCaptureOptions, "HDVideo1's capture pin", error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace capture_tool
