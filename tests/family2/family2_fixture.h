// A family-2 board in the emulated machine with family 2's device side bound through a test driver whose Add gives
// the device an embedded-audio filter factory (or none), and a stand-in for a capture client that owns a slot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/family2/board2.h"
#include "tests/support/wait_until.h"

namespace family2_testing {

// Under ThreadSanitizer every copy is many times slower, and a work item that cannot copy a half before the next one
// lands drops the frame by design: inputs there run at a low rate so that frames still arrive.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kInputRate = 6;
#else
constexpr uint32_t kInputRate = 30;
#endif

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kEmbeddedAudio };

// The driver entry of a driver that binds every board to family 2 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family2Board {
 public:
  explicit Family2Board(const sim::family2::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : board_(std::make_unique<sim::family2::Board2>(config)), machine_(DriverEntryWith(factories)) {
    node_ = machine_.Plug(*board_);
  }
  // The stand-in's Remove does not stop a started board; its pool must be back before the machine goes.
  ~Family2Board() {
    if (machine_.IsStarted(node_)) machine_.Stop(node_);
  }

  NTSTATUS Start() { return machine_.Start(node_); }
  NTSTATUS Stop() { return machine_.Stop(node_); }
  family2::Device* Device() const { return family2::DeviceOf(machine_.KsDeviceOf(node_)); }
  sim::family2::Board2& Board() { return *board_; }
  platform::Machine& Machine() { return machine_; }
  platform::DeviceNode* Node() { return node_; }

  // Sets the input and waits until the polling thread has taken it: the channel shows a signal at that geometry.
  bool SettleInput(uint32_t width, uint32_t height, bool interlaced = false) {
    sim::InputState input = board_->Input(0);
    input.signalPresent = true;
    input.width = width;
    input.height = height;
    input.interlaced = interlaced;
    input.rate = kInputRate;
    board_->SetInput(0, input);
    family2::Device* device = Device();
    return test_support::WaitUntil([&] {
      const family2::ChannelFormat& format = device->m_ChannelFormat[0][0];
      return LoadShared(device->m_bNoSignal[0]) == 0 && LoadShared(format.InputWidth) == width &&
             LoadShared(format.InputHeight) == height;
    });
  }

 private:
  // The board outlives the machine, which disconnects it when it goes.
  std::unique_ptr<sim::family2::Board2> board_;
  platform::Machine machine_;
  platform::DeviceNode* node_;
};

// One capture client of channel 0: owns a slot from construction to destruction, as a video pin does from ACQUIRE to
// STOP, and consumes full buffers in the order they were filled.
class SlotClient {
 public:
  SlotClient(family2::Device* device, ULONG slot) : device_(device), slot_(slot) {
    EXPECT_EQ(device_->AllocVideoBuffer(0, slot), 0);
  }
  ~SlotClient() { device_->RleaseVideoBuffer(0, slot_); }

  // The next full buffer's first `frameBytes` and its state, cleared for the board again; false when none is full.
  bool TakeFrame(std::vector<UCHAR>& bytes, family2::FrameBufferState& state, ULONG frameBytes) {
    family2::VideoSlots& slots = device_->m_VideoSlots[0];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device_->m_VideoSlotLock[0][slot_], &lock);
    const bool full = slots.States[slot_][readIndex_].Full != 0;
    if (full) {
      state = slots.States[slot_][readIndex_];
      bytes.assign(slots.Buffers[slot_][readIndex_], slots.Buffers[slot_][readIndex_] + frameBytes);
      slots.States[slot_][readIndex_].Full = 0;
      readIndex_ = (readIndex_ + 1) % family2::kCaptureBuffersPerSlot;
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    return full;
  }

 private:
  family2::Device* device_;
  ULONG slot_;
  ULONG readIndex_ = 0;
};

}  // namespace family2_testing
