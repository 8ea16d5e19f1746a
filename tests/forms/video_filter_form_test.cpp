// The video filter form over a second family (two channels, four slots each): which slots its filters claim and
// count as their own, whether a channel has a client, and when a filter's stream stop stops the channel.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "driver/forms/video/video_filter.h"
#include "tests/forms/two_channel_family.h"

namespace {

using two_channel::Call;
using two_channel::kNoSlot;
using Filter = forms::CVideoCaptureFilter<two_channel::VideoFamily>;

constexpr ULONG kCapturePin = 0;
constexpr ULONG kPreviewPin = 1;

class VideoFilterForm : public ::testing::Test {
 protected:
  // A filter of `channel` as Create leaves it, without a KS filter behind it.
  Filter* NewFilter(ULONG channel) {
    filters_.push_back(std::make_unique<Filter>());
    Filter* filter = filters_.back().get();
    filter->m_nChannel = static_cast<LONG>(channel);
    filter->m_pDevice = &device_;
    filter->Active = kNoSlot;
    for (volatile LONG& held : filter->m_PinSlot) held = kNoSlot;
    KeInitializeEvent(&filter->m_WorkerWake, SynchronizationEvent, FALSE);
    return filter;
  }
  // What a pin's ACQUIRE does with the slot: claim it, allocate its buffers, and attach it to the pin.
  ULONG Acquire(Filter* filter, ULONG pinId) {
    const ULONG slot = filter->FindFreeVideoSlot();
    if (slot == kNoSlot) return slot;
    EXPECT_EQ(device_.AllocVideoBuffer(static_cast<ULONG>(filter->m_nChannel), slot), 0);
    filter->AttachVideoSlot(pinId, slot);
    return slot;
  }
  // What a pin's STOP does with it: detach it first, then give its buffers back.
  void Release(Filter* filter, ULONG pinId, ULONG slot) {
    filter->DetachVideoSlot(pinId);
    device_.RleaseVideoBuffer(static_cast<ULONG>(filter->m_nChannel), slot);
  }

  two_channel::Device device_;
  std::vector<std::unique_ptr<Filter>> filters_;
};

TEST_F(VideoFilterForm, ClaimsEachSlotOnceAndCountsClientsPerChannel) {
  Filter* first = NewFilter(1);
  Filter* second = NewFilter(1);
  Filter* otherChannel = NewFilter(0);

  // A claimed slot is not yet a client: its buffers are not allocated.
  const ULONG claimed = first->FindFreeVideoSlot();
  EXPECT_EQ(claimed, 0u);
  EXPECT_FALSE(first->ChannelHasClient());
  EXPECT_EQ(second->FindFreeVideoSlot(), 1u) << "another filter of the channel never takes a claimed slot";
  ASSERT_EQ(device_.AllocVideoBuffer(1, claimed), 0);
  EXPECT_TRUE(first->ChannelHasClient());
  EXPECT_TRUE(second->ChannelHasClient()) << "any filter's client counts for the channel";
  EXPECT_FALSE(otherChannel->ChannelHasClient());

  EXPECT_EQ(second->FindFreeVideoSlot(), 2u);
  EXPECT_EQ(second->FindFreeVideoSlot(), 3u);
  EXPECT_EQ(first->FindFreeVideoSlot(), kNoSlot) << "all four slots of channel 1 are taken";
  EXPECT_EQ(otherChannel->FindFreeVideoSlot(), 0u) << "channel 0 has its own slots";
}

TEST_F(VideoFilterForm, TheActiveSlotIsTheLowestAllocatedSlotOfTheFiltersOwnPins) {
  Filter* other = NewFilter(1);
  Filter* filter = NewFilter(1);
  ASSERT_EQ(Acquire(other, kCapturePin), 0u);
  ASSERT_EQ(Acquire(filter, kPreviewPin), 1u);
  ASSERT_EQ(Acquire(filter, kCapturePin), 2u);

  filter->SelectActiveVideoSlot();
  EXPECT_EQ(filter->Active, 1) << "slot 0 is another filter's";
  Release(filter, kPreviewPin, 1);
  filter->SelectActiveVideoSlot();
  EXPECT_EQ(filter->Active, 2);
  // Detached but not yet released: the pin no longer holds it, so it is not this filter's.
  filter->DetachVideoSlot(kCapturePin);
  filter->SelectActiveVideoSlot();
  EXPECT_EQ(filter->Active, static_cast<LONG>(kNoSlot));
  EXPECT_TRUE(filter->ChannelHasClient()) << "slot 2 is still allocated, and the other filter's slot 0";
}

TEST_F(VideoFilterForm, AStreamStopStopsTheChannelOnlyWithItsLastClient) {
  Filter* first = NewFilter(1);
  Filter* second = NewFilter(1);
  first->Active = static_cast<LONG>(Acquire(first, kCapturePin));
  second->Active = static_cast<LONG>(Acquire(second, kCapturePin));

  first->StopStream();
  EXPECT_TRUE(device_.calls.empty()) << "the second filter's client still holds slot 1";
  first->StopStream();
  EXPECT_TRUE(device_.calls.empty()) << "a stream stops once";

  Release(first, kCapturePin, static_cast<ULONG>(first->Active));
  second->StopStream();
  const std::vector<std::pair<Call, ULONG>> expected = {{Call::Stop, 1}};
  EXPECT_EQ(device_.calls, expected) << "the last client's stop stops channel 1 and no other";
}

}  // namespace
