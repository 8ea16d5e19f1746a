// The video filter of families 7 to 9 over a small test family: Match Input's choice of range and its edits of the
// filter's descriptors; the client slot a filter holds until it gives it back; the worker's passes per landed frame,
// the frame timer's at a fixed rate, and passes at the frame interval while the board is stopped; the channel stopped
// only with its last client that holds a slot.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "driver/forms/device/client_slots.h"
#include "driver/forms/video/match_input.h"
#include "driver/forms/video/older_generation_filter_impl.h"
#include "driver/lib/ks/video_range.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "tests/support/wait_until.h"

namespace {

using test_support::WaitUntil;

constexpr VideoRangeRow kRows[] = {
    {VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps60}, {VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps30},
    {VideoFormat::Rgb24, 1280, 720, FrameRate::Fps60}, {VideoFormat::Yuy2, 1280, 720, FrameRate::Fps60},
    {VideoFormat::Yuy2, 1280, 720, FrameRate::Fps30},  {VideoFormat::Rgb32, 800, 600, FrameRate::Fps60},
};
constinit VideoRangeTable<6> gRangeTable = BuildVideoRanges(kRows);
constinit VideoRangeList<6> gRanges = PointToVideoRanges(gRangeTable);
constexpr ULONG kTag = 0x61437956;  // "VyCa"

struct Description {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 64;
  static constexpr bool kLogsVideoSlotRelease = false;
};

struct Device : forms::VideoClientSlots<Description> {
  std::atomic<int> starts[2] = {0, 0};
  std::atomic<int> stops[2] = {0, 0};
  std::atomic<bool> stopped{false};
  void StartVideoChannel(ULONG ch) { ++starts[ch]; }
  void StopVideoChannel(ULONG ch) { ++stops[ch]; }
};

struct Pin {
  LONG Process(PKSPROCESSPIN) { return 0; }
};

struct Family {
  using Device = ::Device;
  using Pin = ::Pin;
  static constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
  static constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
  static constexpr ULONG kVideoRangeCount = 6;
  static constexpr const PKSDATARANGE* kDataRanges = gRanges.Entries;
  static constexpr ULONG kFilterContextTag = 0x774E434B;  // "KCNw"
  static constexpr ULONG kDescriptorEditTag = kTag;
  static bool ReadInputSize(Device*, ULONG, ULONG*, ULONG*) { return false; }
  static bool BoardStopped(const Device* device) { return device->stopped; }
};

using Filter = forms::OlderGenerationFilter<Family>;

// A filter record on a device record as the class driver holds them, its descriptor with a capture pin offering the
// family's list and a second pin offering another.
class FilterRecords {
 public:
  explicit FilterRecords(ULONG version, Device* device = nullptr) {
    platform::InitKsObject(device_.ks, platform::KsObjectKind::kDevice, nullptr, &device_.mutex, &device_);
    device_.ks.object.Context = device;
    platform::InitKsObject(filter_.ks, platform::KsObjectKind::kFilter, &device_.ks.header, &filter_.control, &filter_);
    componentId_.Version = version;
    pins_[0].PinDescriptor.DataRanges = gRanges.Entries;
    pins_[0].PinDescriptor.DataRangesCount = 6;
    pins_[1].PinDescriptor.DataRanges = gRanges.Entries + 1;
    pins_[1].PinDescriptor.DataRangesCount = 5;
    descriptor_.ComponentId = &componentId_;
    descriptor_.PinDescriptors = pins_;
    descriptor_.PinDescriptorsCount = 2;
    descriptor_.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
    filter_.ks.object.Descriptor = &descriptor_;
    filter_.ks.object.Bag = &filter_.bag;
  }
  ~FilterRecords() { filter_.bag.FreeAll(); }

  PKSFILTER Ks() { return &filter_.ks.object; }
  // Match Input runs in the filter's Create, which the class driver calls holding the filter's control mutex.
  NTSTATUS MatchInput(const PKSDATARANGE* source, PKSDATARANGE* copy, ULONG count, ULONG width, ULONG height) {
    filter_.control.Acquire("test");
    const NTSTATUS status = forms::MatchInputDataRanges(Ks(), source, copy, count, width, height, kTag);
    filter_.control.Release("test");
    return status;
  }
  const KSFILTER_DESCRIPTOR* Original() const { return &descriptor_; }
  int Attempts() const { return filter_.minidriverAttempts; }

 private:
  platform::DeviceRecord device_;
  platform::FilterRecord filter_{device_};
  KSCOMPONENTID componentId_{};
  KSPIN_DESCRIPTOR_EX pins_[2]{};
  KSFILTER_DESCRIPTOR descriptor_{};
};

TEST(MatchInput, TheFirstRangeOfTheInputsSizeComesFirstYuy2PreferredAndNothingIsEditedOtherwise) {
  struct Case {
    const char* what;
    ULONG width, height;
    std::vector<ULONG> order;  // empty: the filter keeps the family's list, unedited
  };
  const Case cases[] = {
      {"1280 x 720: its first YUY2 range, not the RGB one before it", 1280, 720, {3, 0, 1, 2, 4, 5}},
      {"800 x 600: the only range of the size, RGB", 800, 600, {5, 0, 1, 2, 3, 4}},
      {"1920 x 1080: first already", 1920, 1080, {}},
      {"1024 x 768: no range of the size", 1024, 768, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterRecords records(1);
    PKSDATARANGE copy[6] = {};
    ASSERT_EQ(records.MatchInput(gRanges.Entries, copy, 6, c.width, c.height), STATUS_SUCCESS);
    const KSFILTER_DESCRIPTOR* descriptor = records.Ks()->Descriptor;
    const KSPIN_DESCRIPTOR& capture = descriptor->PinDescriptors[0].PinDescriptor;
    const KSPIN_DESCRIPTOR& other = descriptor->PinDescriptors[1].PinDescriptor;
    if (c.order.empty()) {
      EXPECT_EQ(descriptor, records.Original());
      EXPECT_EQ(capture.DataRanges, gRanges.Entries);
      continue;
    }
    EXPECT_NE(descriptor, records.Original()) << "the filter's own descriptor";
    EXPECT_EQ(capture.DataRanges, copy);
    EXPECT_EQ(other.DataRanges, gRanges.Entries + 1) << "a pin with another list keeps it";
    for (ULONG i = 0; i < 6; ++i) EXPECT_EQ(copy[i], gRanges.Entries[c.order[i]]) << "position " << i;
  }
}

// A bottom-up range (negative height) counts for its size.
TEST(MatchInput, ABottomUpRangeCountsForItsSize) {
  constexpr VideoRangeRow kFlipped[] = {{VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps60},
                                        {VideoFormat::Rgb24, 640, 480, FrameRate::Fps60}};
  static constinit VideoRangeTable<2> table = BuildVideoRanges(kFlipped);
  static constinit VideoRangeList<2> ranges = PointToVideoRanges(table);
  table.Ranges[1].VideoInfoHeader.bmiHeader.biHeight = -480;
  FilterRecords records(1);
  PKSDATARANGE copy[2] = {};
  ASSERT_EQ(records.MatchInput(ranges.Entries, copy, 2, 640, 480), STATUS_SUCCESS);
  EXPECT_EQ(copy[0], ranges.Entries[1]);
}

// A filter on a channel of the test device, made as the filter's Create makes it.
class OlderGenerationFilterTest : public ::testing::Test {
 protected:
  OlderGenerationFilterTest() { device_.InitializeSlotEvents(); }

  Filter* Open(ULONG version) {
    records_.push_back(std::make_unique<FilterRecords>(version, &device_));
    auto* filter = new (NonPagedPoolNx, Family::kFilterContextTag) Filter(records_.back()->Ks());
    filters_.push_back(filter);
    return filter;
  }
  void TearDown() override {
    for (Filter* filter : filters_) delete filter;
  }

  Device device_{};
  std::vector<std::unique_ptr<FilterRecords>> records_;
  std::vector<Filter*> filters_;
};

TEST_F(OlderGenerationFilterTest, TheComponentVersionNamesTheChannel) {
  EXPECT_EQ(Open(2)->m_nChannel, 1);
  EXPECT_EQ(Open(9)->m_nChannel, 0) << "a version past the channels names channel 0";
  EXPECT_EQ(filters_[0]->Active, static_cast<LONG>(Filter::kNoSlot));
  EXPECT_EQ(filters_[0]->m_nStreamState, -1);
  EXPECT_EQ(filters_[0]->m_dwSettings, 2u);
}

// Sixteen filters of a channel take its sixteen slots; the seventeenth gets none and takes nothing. A slot given back
// is free for the next filter, and its filter names no slot any more.
TEST_F(OlderGenerationFilterTest, AFilterHoldsASlotUntilItGivesItBack) {
  for (ULONG n = 0; n < 16; ++n) ASSERT_EQ(Open(1)->ReserveSlot(), STATUS_SUCCESS) << n;
  Filter* seventeenth = Open(1);
  EXPECT_EQ(seventeenth->ReserveSlot(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(seventeenth->Active, static_cast<LONG>(Filter::kNoSlot));
  filters_[4]->ReleaseSlot();
  EXPECT_EQ(filters_[4]->Active, static_cast<LONG>(Filter::kNoSlot));
  EXPECT_FALSE(device_.VideoSlotAllocated(0, 4));
  ASSERT_EQ(seventeenth->ReserveSlot(), STATUS_SUCCESS);
  EXPECT_EQ(seventeenth->Active, 4);
}

// The worker makes one pass per frame-ready signal of the filter's slot; the stream's stop ends it, stops the channel
// (no other client holds a slot) and keeps the slot; a second stop does nothing.
TEST_F(OlderGenerationFilterTest, TheWorkerPassesForEachLandedFrameAndTheStopKeepsTheSlot) {
  Filter* filter = Open(2);
  ASSERT_EQ(filter->ReserveSlot(), STATUS_SUCCESS);
  filter->StartStream(333667);
  EXPECT_EQ(device_.starts[1], 1);
  FilterRecords& records = *records_.back();
  for (int frame = 1; frame <= 3; ++frame) {
    KeSetEvent(&device_.m_VideoSlots[1].Events[filter->Active], IO_NO_INCREMENT, FALSE);
    ASSERT_TRUE(WaitUntil([&] { return records.Attempts() >= frame; })) << frame;
  }
  filter->StopStream();
  filter->StopStream();
  EXPECT_EQ(device_.stops[1], 1);
  EXPECT_EQ(filter->m_bProcessThreadIdle, 1);
  EXPECT_EQ(filter->m_hProcessThread, nullptr);
  EXPECT_NE(filter->Active, static_cast<LONG>(Filter::kNoSlot));
  EXPECT_EQ(filter->m_nStreamState, 0);
}

// At a fixed rate the frame timer paces the filter without frames; while the board is stopped the worker passes at
// the frame interval, so that queued reads come back.
TEST_F(OlderGenerationFilterTest, PassesComeWithoutFramesAtAFixedRateAndWhileTheBoardIsStopped) {
  for (const bool fixedRate : {true, false}) {
    SCOPED_TRACE(fixedRate ? "fixed rate" : "board stopped");
    Filter* filter = Open(1);
    ASSERT_EQ(filter->ReserveSlot(), STATUS_SUCCESS);
    filter->m_dwSettings = fixedRate ? CAPTURE_SETTINGS_FIXED_FRAME_RATE : CAPTURE_SETTINGS_DEFAULT;
    device_.stopped = !fixedRate;
    filter->StartStream(100000);  // 10 ms
    FilterRecords& records = *records_.back();
    EXPECT_TRUE(WaitUntil([&] { return records.Attempts() >= 3; }));
    filter->StopStream();
    EXPECT_EQ(filter->m_FrameTimer.m_bRunning, 0);
    filter->ReleaseSlot();
  }
}

// Of two filters on one channel, neither stream stop ends the channel while the other holds a slot (a client in
// ACQUIRE keeps its slot to stream again); the last slot given back ends it.
TEST_F(OlderGenerationFilterTest, TheChannelStopsOnlyWithItsLastClientThatHoldsASlot) {
  Filter* first = Open(1);
  Filter* second = Open(1);
  ASSERT_EQ(first->ReserveSlot(), STATUS_SUCCESS);
  ASSERT_EQ(second->ReserveSlot(), STATUS_SUCCESS);
  first->StartStream(333667);
  second->StartStream(333667);
  first->StopStream();
  second->StopStream();
  first->ReleaseSlot();
  EXPECT_EQ(device_.stops[0], 0);
  second->ReleaseSlot();
  EXPECT_EQ(device_.stops[0], 1);
}

}  // namespace
