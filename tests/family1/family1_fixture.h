// A family-1 board in the emulated machine with the driver loaded, and a stand-in for a capture client that owns
// one of a channel's slots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/dispatch/board_dispatch.h"
#include "driver/dispatch/hardware_id_table.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/family1/board1.h"
#include "tests/support/wait_until.h"

namespace family1_testing {

// Under ThreadSanitizer every copy is many times slower, and a work item that cannot copy a part before the next one
// lands drops the frame by design: inputs there run at a low rate so that frames still arrive.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kInputRate = 6;
#else
constexpr uint32_t kInputRate = 60;
#endif

class Family1Board {
 public:
  explicit Family1Board(const sim::family1::BoardConfig& config = {})
      : board_(std::make_unique<sim::family1::Board1>(config)), machine_(DriverEntry) {
    node_ = machine_.Plug(*board_);
  }

  NTSTATUS Start() { return machine_.Start(node_); }
  NTSTATUS Stop() { return machine_.Stop(node_); }
  family1::Device* Device() const { return family1::DeviceOf(machine_.KsDeviceOf(node_)); }
  sim::family1::Board1& Board() { return *board_; }
  platform::Machine& Machine() { return machine_; }
  platform::DeviceNode* Node() { return node_; }

 private:
  // The board outlives the machine, which disconnects it when it goes.
  std::unique_ptr<sim::family1::Board1> board_;
  platform::Machine machine_;
  platform::DeviceNode* node_;
};

// One capture client of a channel: owns a slot from construction to destruction, as a video pin does from ACQUIRE
// to STOP, and consumes full buffers in the order they were filled.
class SlotClient {
 public:
  SlotClient(family1::Device* device, ULONG channel, ULONG slot) : device_(device), channel_(channel), slot_(slot) {
    EXPECT_EQ(device_->AllocVideoBuffer(channel, slot), 0);
  }
  ~SlotClient() { device_->RleaseVideoBuffer(channel_, slot_); }

  // The next full buffer's bytes and state, cleared for the board again; false when none is full now.
  bool TakeFrame(std::vector<UCHAR>& bytes, family1::FrameBufferState& state, ULONG frameBytes) {
    family1::VideoSlots& slots = device_->m_VideoSlots[channel_];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device_->m_VideoSlotLock[channel_][slot_], &lock);
    const bool full = slots.States[slot_][readIndex_].Full != 0;
    if (full) {
      state = slots.States[slot_][readIndex_];
      bytes.assign(slots.Buffers[slot_][readIndex_], slots.Buffers[slot_][readIndex_] + frameBytes);
      slots.States[slot_][readIndex_].Full = 0;
      readIndex_ = (readIndex_ + 1) % family1::kCaptureBuffersPerSlot;
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    return full;
  }

 private:
  family1::Device* device_;
  ULONG channel_;
  ULONG slot_;
  ULONG readIndex_ = 0;
};

}  // namespace family1_testing
