// Family 7's video filters published through its own device-callback table and used as an application uses them:
// eight filters of one capture pin over the twelve YUY2 ranges, named by the board index; the channel property from
// the stored input; the strict intersection; frames at the input's size copied, the family's fixed conversions, and
// message frames over colour bars for the sizes it does not convert; one slot per filter, sixteen per channel; and
// reads that come back once the board stops.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f7/video/video_descriptors.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "driver/lib/osd/frame_canvas.h"
#include "platform/ks/filter_factory.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/family7/video_board.h"

namespace {

using namespace family7_video_testing;

constexpr ULONG kRange1080p60 = 0, kRange720p60 = 5, kRange800x600p60 = 10;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

// A filter's capture pin at range `row`, running.
struct RunningPin {
  RunningPin(VideoBoard& machine, ULONG ch, ULONG row) : filter(machine.Device()->m_pKsDevice, ch) {
    EXPECT_EQ(filter.Status(), STATUS_SUCCESS);
    EXPECT_EQ(filter.Intersect(CallerRange(row), 1024, &format), STATUS_SUCCESS);
    pin = std::make_unique<ConnectedPin>(filter, format);
    EXPECT_EQ(pin->Status(), STATUS_SUCCESS);
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) EXPECT_EQ(pin->SetState(state), STATUS_SUCCESS);
  }
  OpenFilter filter;
  Bytes format;
  std::unique_ptr<ConnectedPin> pin;
};

TEST(VideoFilters, EightFiltersOfOneCapturePinOverTwelveRangesNamedByTheBoardIndex) {
  {
    sim::family7::BoardConfig config = ConfigWith();
    config.boardIndex = 1;  // "HDVideo9" to "HDVideo16"
    VideoBoard machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    for (ULONG ch = 0; ch < 8; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      PKSFILTERFACTORY factory = machine.Device()->m_pVideoFactory[ch];
      ASSERT_NE(factory, nullptr);
      EXPECT_TRUE(NameOf(factory) == Numbered(u"HDVideo", ch + 9));
      const KSFILTER_DESCRIPTOR* filter = factory->FilterDescriptor;
      ASSERT_EQ(filter, &family7::VideoFilterDescriptors[ch]);
      EXPECT_EQ(filter->ComponentId->Version, ch + 1);
      EXPECT_EQ(filter->ComponentId->Revision, ch < 3 ? ch + 21 : 24u);
      EXPECT_EQ(filter->Flags, static_cast<ULONG>(KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING));
      ASSERT_EQ(filter->PinDescriptorsCount, 1u);
      EXPECT_TRUE(IsEqualGUID(*filter->PinDescriptors[0].PinDescriptor.Name, ks_guids::kPinNameVideoCapture));
    }
  }
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  OpenFilter filter(machine.Device()->m_pKsDevice, 7);
  ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
  const std::vector<KS_DATARANGE_VIDEO> ranges = filter.Ranges(family7::kVideoRangeCount);
  ASSERT_EQ(ranges.size(), 12u);
  const struct {
    ULONG row;
    LONG width, height;
    LONGLONG interval;
  } spots[] = {{0, 1920, 1080, 166666}, {3, 1920, 1080, 166833}, {9, 1280, 720, 400000}, {11, 800, 600, 333333}};
  for (const auto& spot : spots) {
    const KS_DATARANGE_VIDEO& r = ranges[spot.row];
    EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, ks_guids::kSubtypeYuy2)) << spot.row;
    EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biWidth, spot.width) << spot.row;
    EXPECT_EQ(r.VideoInfoHeader.bmiHeader.biHeight, spot.height) << spot.row;
    EXPECT_EQ(r.VideoInfoHeader.AvgTimePerFrame, spot.interval) << spot.row;
    EXPECT_EQ(r.ConfigCaps.MinFrameInterval, spot.interval) << spot.row;
    EXPECT_EQ(r.ConfigCaps.MaxFrameInterval, 640000000) << spot.row;
  }
}

// The channel property and Match Input read the input the polling thread stored, with no channel of the board
// streaming: channel 4's 1920 x 540 fields count as 1920 x 1080, a channel without signal shows 0 x 0, and with Match
// Input a filter of a 1280 x 720 channel lists that size's 60 frames a second range first. The picture controls start
// at the board's values.
TEST(VideoFilters, TheChannelPropertyAndMatchInputReadTheStoredInput) {
  sim::family7::BoardConfig config = ConfigWith();
  config.inputs[3] = Input(1920, 540, true);
  config.inputs[5].signalPresent = false;
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  ASSERT_TRUE(machine.AwaitTaken(3, 1920, 540, true));
  ASSERT_TRUE(test_support::WaitUntil([&] { return LoadShared(machine.Device()->m_bNoSignal[5]) == 1; }));
  OpenFilter fields(machine.Device()->m_pKsDevice, 3);
  const CaptureChannelInfo info = fields.ChannelInfo();
  EXPECT_EQ(info.Channel, 4u);
  EXPECT_EQ(info.Width, 1920u);
  EXPECT_EQ(info.Height, 1080u);
  EXPECT_EQ(info.MftSupported, 0u);
  OpenFilter none(machine.Device()->m_pKsDevice, 5);
  const CaptureChannelInfo empty = none.ChannelInfo();
  EXPECT_EQ(empty.Channel, 6u);
  EXPECT_EQ(empty.Width, 0u);
  EXPECT_EQ(empty.Height, 0u);

  KSPROPERTY_VIDEOPROCAMP_S brightness{};
  brightness.Property = Identifier(ks_guids::kPropsetVideoProcAmp, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
                                   KSPROPERTY_TYPE_GET);
  uint64_t returned = 0;
  ASSERT_EQ(none.Property(&brightness, sizeof brightness, &brightness, sizeof brightness, &returned), STATUS_SUCCESS);
  EXPECT_EQ(brightness.Value, 136);

  SetCaptureSettings(machine.Device(), CAPTURE_SETTINGS_MATCH_INPUT);
  ASSERT_TRUE(machine.AwaitTaken(1, 1280, 720));
  OpenFilter matched(machine.Device()->m_pKsDevice, 1);
  const std::vector<KS_DATARANGE_VIDEO> ranges = matched.Ranges(family7::kVideoRangeCount);
  ASSERT_EQ(ranges.size(), 12u);
  EXPECT_EQ(ranges[0].VideoInfoHeader.bmiHeader.biWidth, 1280);
  EXPECT_EQ(ranges[0].VideoInfoHeader.AvgTimePerFrame, 166666);
  EXPECT_EQ(ranges[1].VideoInfoHeader.bmiHeader.biWidth, 1920) << "the others keep their order";
}

// Only a caller with a range's own caps gets an answer, sized 112 + biSize; a size query answers that size.
TEST(VideoFilters, TheIntersectionAnswersOnlyARangesOwnCaps) {
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  OpenFilter filter(machine.Device()->m_pKsDevice, 0);
  Bytes format;
  EXPECT_EQ(filter.Intersect(CallerRange(kRange720p60), 0, &format), STATUS_BUFFER_OVERFLOW);
  Bytes other = CallerRange(kRange720p60);
  reinterpret_cast<KS_DATARANGE_VIDEO*>(other.data())->ConfigCaps.OutputGranularityX = 4;
  EXPECT_EQ(filter.Intersect(other, 1024, &format), STATUS_NO_MATCH);
  ASSERT_EQ(filter.Intersect(CallerRange(kRange720p60), 1024, &format), STATUS_SUCCESS);
  EXPECT_EQ(format.size(), 152u);
  EXPECT_EQ(VideoInfoOf(format)->bmiHeader.biSizeImage, 1280u * 720 * 2);
}

// The board's frame `frame` of channel ch at w x h, YUY2.
Bytes BoardFrame(ULONG ch, uint32_t w, uint32_t h, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, w, h, 2 * w * h);
  const uint8_t* data = renderer.Render(frame);
  return Bytes(data, data + 2 * w * h);
}

// The number of the board's frame that `read` is, through `convert` (none: the frame as it is); nullopt when none of
// the board's first frames is.
std::optional<uint32_t> FrameNumberOf(const Bytes& read, ULONG ch, uint32_t w, uint32_t h,
                                      void (*convert)(const uint8_t*, uint8_t*)) {
  Bytes converted(read.size());
  for (uint32_t frame = 0; frame < 600; ++frame) {
    const Bytes input = BoardFrame(ch, w, h, frame);
    if (convert == nullptr) {
      if (input == read) return frame;
      continue;
    }
    convert(input.data(), converted.data());
    if (converted == read) return frame;
  }
  return std::nullopt;
}

// 1280 x 720 read at its own size is the board's frame; read at 1920 x 1080 or 800 x 600, and 1920 x 1080 read at
// 1280 x 720, it goes through the family's conversion for the pair.
TEST(VideoPin, FramesAtTheInputsSizeAreTheBoardsAndTheFamilysPairsAreConverted) {
  const struct {
    ULONG ch;
    uint32_t inWidth, inHeight;
    ULONG row;
    uint32_t outWidth, outHeight;
    void (*convert)(const uint8_t*, uint8_t*);
  } cases[] = {
      {0, 1280, 720, kRange720p60, 1280, 720, nullptr},
      {1, 1280, 720, kRange1080p60, 1920, 1080, imaging::Scale720pTo1080p},
      {2, 1280, 720, kRange800x600p60, 800, 600, imaging::Crop720pTo800x600},
      {3, 1920, 1080, kRange720p60, 1280, 720, imaging::Scale1080pTo720p},
  };
  sim::family7::BoardConfig config = ConfigWith();
  for (const auto& c : cases) {
    config.inputs[c.ch] = Input(c.inWidth, c.inHeight);
    config.inputs[c.ch].rate = 10;
  }
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(c.ch));
    RunningPin running(machine, c.ch, c.row);
    ASSERT_TRUE(machine.AwaitTaken(c.ch, c.inWidth, c.inHeight));
    const uint32_t bytes = 2 * c.outWidth * c.outHeight;
    Bytes frame;
    for (int read = 0; read < 3; ++read) ASSERT_EQ(running.pin->ReadFrame(frame, bytes), bytes);  // the input settles
    EXPECT_TRUE(FrameNumberOf(frame, c.ch, c.inWidth, c.inHeight, c.convert).has_value())
        << "not one of the board's frames as the family shows it";
  }
}

// The message frame's bytes as the family draws them: eight bars, then the text at scale 4, white box, black glyphs.
Bytes MessageFrame(uint32_t w, uint32_t h, LONG x, const char* text) {
  Bytes frame(2 * w * h);
  CFrameCanvas* canvas = nullptr;
  osd::OsdFormat format{};
  EXPECT_EQ(osd::CreateFrameCanvas(16, ks_guids::kFourccYuy2, static_cast<LONG>(w), static_cast<LONG>(h),
                                   frame.data(), &canvas, &format, osd::CanvasBackground::ColourBars),
            STATUS_SUCCESS);
  canvas->Clear();
  canvas->DrawText(x, static_cast<LONG>(h) / 2 - 50, 4, text, 1, 0);
  delete canvas;
  return frame;
}

// A size the family does not convert (1024 x 768 to 1920 x 1080) names both sizes; a channel without signal says so
// (at a fixed rate, which paces the filter without frames).
TEST(VideoPin, SizesTheFamilyDoesNotConvertAndNoSignalGiveMessageFramesOverColourBars) {
  sim::family7::BoardConfig config = ConfigWith();
  config.inputs[4] = Input(1024, 768);
  config.inputs[5].signalPresent = false;
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  SetCaptureSettings(machine.Device(), CAPTURE_SETTINGS_FIXED_FRAME_RATE);
  const uint32_t bytes = 1920 * 1080 * 2;
  {
    RunningPin running(machine, 4, kRange1080p60);
    ASSERT_TRUE(machine.AwaitTaken(4, 1024, 768));
    Bytes frame;
    const Bytes expected = MessageFrame(1920, 1080, 100, "IN:1024X768 OUT:1920X1080");
    EXPECT_TRUE(
        test_support::WaitUntil([&] { return running.pin->ReadFrame(frame, bytes) == bytes && frame == expected; }));
  }
  RunningPin running(machine, 5, kRange1080p60);
  Bytes frame;
  ASSERT_EQ(running.pin->ReadFrame(frame, bytes), bytes);
  EXPECT_TRUE(frame == MessageFrame(1920, 1080, 1920 / 2 - 200, "No Video In"));
}

// Each filter has one pin, which holds one of its channel's sixteen slots from ACQUIRE to STOP: a seventeenth filter's
// pin is refused ACQUIRE and can take one once another pin stops.
TEST(VideoPin, SixteenPinsOfAChannelHoldItsSlotsAndASeventeenthIsRefused) {
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  std::vector<std::unique_ptr<OpenFilter>> filters;
  std::vector<std::unique_ptr<ConnectedPin>> pins;
  Bytes format;
  for (int n = 0; n < 17; ++n) {
    filters.push_back(std::make_unique<OpenFilter>(machine.Device()->m_pKsDevice, 6));
    ASSERT_EQ(filters.back()->Intersect(CallerRange(kRange720p60), 1024, &format), STATUS_SUCCESS);
    pins.push_back(std::make_unique<ConnectedPin>(*filters.back(), format));
    ASSERT_EQ(pins.back()->Status(), STATUS_SUCCESS);
  }
  for (int n = 0; n < 16; ++n) ASSERT_EQ(pins[n]->SetState(KSSTATE_ACQUIRE), STATUS_SUCCESS) << n;
  EXPECT_EQ(pins[16]->SetState(KSSTATE_ACQUIRE), STATUS_INSUFFICIENT_RESOURCES);
  ASSERT_EQ(pins[3]->SetState(KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(pins[16]->SetState(KSSTATE_ACQUIRE), STATUS_SUCCESS);
}

// A read queued while the board stops comes back (empty): no frame will land for it.
TEST(VideoPin, AReadComesBackOnceTheBoardStops) {
  VideoBoard machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  RunningPin running(machine, 0, kRange720p60);
  Bytes frame;
  ASSERT_EQ(running.pin->ReadFrame(frame, 1280 * 720 * 2), 1280 * 720 * 2);
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  EXPECT_EQ(running.pin->ReadFrame(frame, 1280 * 720 * 2), 0);
}

}  // namespace
