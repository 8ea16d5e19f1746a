// A stand-in for a capture client of one channel of any family's device: it owns a slot from construction to
// destruction, as a video pin does from ACQUIRE to STOP, and consumes full buffers in the order they were filled.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "driver/common/kernel.h"
#include "driver/forms/device/client_slots.h"

namespace test_support {

template <typename Device>
class SlotClient {
 public:
  SlotClient(Device* device, ULONG channel, ULONG slot) : device_(device), channel_(channel), slot_(slot) {
    EXPECT_EQ(device_->AllocVideoBuffer(channel, slot), 0);
  }
  ~SlotClient() { device_->RleaseVideoBuffer(channel_, slot_); }
  SlotClient(const SlotClient&) = delete;
  SlotClient& operator=(const SlotClient&) = delete;

  // The next full buffer's first `frameBytes` and its state, cleared for the board again; false when none is full now.
  bool TakeFrame(std::vector<UCHAR>& bytes, forms::FrameBufferState& state, ULONG frameBytes) {
    auto& slots = device_->m_VideoSlots[channel_];
    const ULONG buffersPerSlot = static_cast<ULONG>(std::size(slots.States[slot_]));
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device_->m_VideoSlotLock[channel_][slot_], &lock);
    const bool full = slots.States[slot_][readIndex_].Full != 0;
    if (full) {
      state = slots.States[slot_][readIndex_];
      bytes.assign(slots.Buffers[slot_][readIndex_], slots.Buffers[slot_][readIndex_] + frameBytes);
      slots.States[slot_][readIndex_].Full = 0;
      readIndex_ = (readIndex_ + 1) % buffersPerSlot;
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    return full;
  }

 private:
  Device* device_;
  ULONG channel_;
  ULONG slot_;
  ULONG readIndex_ = 0;
};

}  // namespace test_support
