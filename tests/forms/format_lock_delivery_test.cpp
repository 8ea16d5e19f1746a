// The unpaired part delivery of a family that delivers under the channel's format lock (one that delivers in the
// DPC): a format change waits for the part in flight, which completes at the geometry it was captured at.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver/forms/device/unpaired_part_delivery.h"
#include "tests/forms/part_family.h"

namespace {

using namespace part_test;

struct LockedPartFamily : PartFamily {
  static constexpr bool kDeliversUnderFormatLock = true;
};

struct LockedDevice : BoardStandIn<LockedPartFamily>, forms::UnpairedPartDelivery<LockedPartFamily, LockedDevice> {
  PUCHAR FrameBlock(ULONG ch) { return blocks[ch].data(); }
  volatile LONG m_bVideoCopying[kChannels] = {};
  KDPC m_VideoDpc[kChannels];
  ULONG ReadRegister(ULONG) { return 0; }

  // The geometry check runs inside the delivery: here it holds the delivery until the test lets it go.
  std::atomic<bool> hold{false};
  std::atomic<bool> inside{false};
  bool BoardReportsGeometry(ULONG, ULONG, ULONG, ULONG) {
    inside = true;
    while (hold) std::this_thread::yield();
    return true;
  }
};

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!flag) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A second part is being delivered when the polling thread takes a new input geometry: the change waits until the
// frame is completed, at its old height, and the next frames wait for the new split as usual.
TEST(FormatLockDelivery, AFormatChangeWaitsForThePartInFlight) {
  auto device = MakeDevice<LockedDevice>();
  constexpr ULONG ch = 1;
  ASSERT_EQ(device->AllocVideoBuffer(ch, 0), 0);
  const ULONG first = device->m_FrameSplit[ch].FirstLength;
  std::fill(device->blocks[ch].begin(), device->blocks[ch].begin() + first, 0xA1);
  device->m_nLatchedPart[ch] = 1;
  ASSERT_EQ(device->DeliverVideoFrame(ch), 0);

  std::fill(device->blocks[ch].begin() + first, device->blocks[ch].end(), 0xB1);
  device->m_nLatchedPart[ch] = 0;
  device->hold = true;
  device->inside = false;
  std::atomic<bool> formatSet{false};
  LONG delivered = -2;
  std::thread delivery([&] { delivered = device->DeliverVideoFrame(ch); });
  ASSERT_TRUE(WaitFor(device->inside, std::chrono::seconds(60)));
  std::thread change([&] {
    device->SetInputFormat(ch, kWidth, kHeight / 2, 0);
    formatSet = true;
  });
  // Ample time for a change that does not wait to finish.
  EXPECT_FALSE(WaitFor(formatSet, std::chrono::milliseconds(300))) << "the change did not wait for the delivery";
  device->hold = false;
  delivery.join();
  change.join();

  EXPECT_EQ(delivered, 0);
  // The delivery finished before the change: the frame has the geometry it was captured at, the channel the new one.
  const forms::VideoSlots<LockedPartFamily>& slots = device->m_VideoSlots[ch];
  ASSERT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.States[0][0].InputHeight, kHeight) << "completed at the geometry it was captured at";
  EXPECT_EQ(device->m_ChannelFormat[ch][0].InputHeight, kHeight / 2);
  EXPECT_EQ(device->m_bAwaitSecondPart[ch], 1);
  ReleaseAll(*device);
}

}  // namespace
