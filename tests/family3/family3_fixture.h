// A family-3 board in the emulated machine with family 3's device side bound through a test driver whose Add gives
// the device the family's own filter factories, an embedded-audio factory alone, or none; and a stand-in for a
// capture client that owns a slot of a channel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/family3/board3.h"
#include "tests/support/wait_until.h"

namespace family3_testing {

// Under ThreadSanitizer every copy is many times slower, and a work item that cannot copy a part before the next one
// lands drops the frame by design: inputs there run at a low rate so that frames still arrive.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kInputRate = 6;
#else
constexpr uint32_t kInputRate = 30;
#endif

// A progressive (or, with `interlaced`, field) input with a signal at the tests' rate.
inline sim::InputState Input(uint32_t width, uint32_t height, bool interlaced = false) {
  return sim::InputState{true, width, height, interlaced, kInputRate, false};
}

// A board configuration with every input at `input`.
inline sim::family3::BoardConfig ConfigWith(uint16_t deviceId, const sim::InputState& input = Input(720, 480)) {
  sim::family3::BoardConfig config;
  config.deviceId = deviceId;
  config.inputs.fill(input);
  return config;
}

// What the test driver's Add hands the device as its filter-factory routine.
enum class Factories { kNone, kEmbeddedAudio, kFamily };

// The driver entry of a driver that binds every board to family 3 with the given factories.
PDRIVER_INITIALIZE DriverEntryWith(Factories factories);

class Family3Board {
 public:
  explicit Family3Board(const sim::family3::BoardConfig& config = {}, Factories factories = Factories::kNone)
      : board_(std::make_unique<sim::family3::Board3>(config)), machine_(DriverEntryWith(factories)) {
    node_ = machine_.Plug(*board_);
  }
  // The stand-in's Remove does not stop a started board; its pool must be back before the machine goes.
  ~Family3Board() {
    if (machine_.IsStarted(node_)) machine_.Stop(node_);
  }

  NTSTATUS Start() { return machine_.Start(node_); }
  NTSTATUS Stop() { return machine_.Stop(node_); }
  family3::Device* Device() const { return family3::DeviceOf(machine_.KsDeviceOf(node_)); }
  sim::family3::Board3& Board() { return *board_; }
  platform::DeviceNode* Node() { return node_; }

  // Waits until the polling thread shows channel ch with a signal at this stored geometry.
  bool AwaitTaken(ULONG ch, uint32_t width, uint32_t height, bool interlaced = false) {
    family3::Device* device = Device();
    return test_support::WaitUntil([=] {
      const family3::ChannelFormat& format = device->m_ChannelFormat[ch][0];
      return LoadShared(device->m_bNoSignal[ch]) == 0 && LoadShared(format.InputWidth) == width &&
             LoadShared(format.InputHeight) == height && LoadShared(format.Interlaced) == (interlaced ? 1u : 0u);
    });
  }

  // Sets channel ch's input and waits until the polling thread has taken it.
  bool SettleInput(ULONG ch, uint32_t width, uint32_t height, bool interlaced = false) {
    board_->SetInput(ch, Input(width, height, interlaced));
    return AwaitTaken(ch, width, height, interlaced);
  }

 private:
  // The board outlives the machine, which disconnects it when it goes.
  std::unique_ptr<sim::family3::Board3> board_;
  platform::Machine machine_;
  platform::DeviceNode* node_;
};

// One capture client of a channel: owns a slot from construction to destruction, as a video pin does from ACQUIRE to
// STOP, and consumes full buffers in the order they were filled.
class SlotClient {
 public:
  SlotClient(family3::Device* device, ULONG ch, ULONG slot) : device_(device), ch_(ch), slot_(slot) {
    EXPECT_EQ(device_->AllocVideoBuffer(ch, slot), 0);
  }
  ~SlotClient() { device_->RleaseVideoBuffer(ch_, slot_); }

  // The next full buffer's first `frameBytes` and its state, cleared for the board again; false when none is full.
  bool TakeFrame(std::vector<UCHAR>& bytes, family3::FrameBufferState& state, ULONG frameBytes) {
    family3::VideoSlots& slots = device_->m_VideoSlots[ch_];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device_->m_VideoSlotLock[ch_][slot_], &lock);
    const bool full = slots.States[slot_][readIndex_].Full != 0;
    if (full) {
      state = slots.States[slot_][readIndex_];
      bytes.assign(slots.Buffers[slot_][readIndex_], slots.Buffers[slot_][readIndex_] + frameBytes);
      slots.States[slot_][readIndex_].Full = 0;
      readIndex_ = (readIndex_ + 1) % family3::kCaptureBuffersPerSlot;
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    return full;
  }

 private:
  family3::Device* device_;
  ULONG ch_;
  ULONG slot_;
  ULONG readIndex_ = 0;
};

}  // namespace family3_testing
