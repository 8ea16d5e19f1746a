// The second-generation life cycle on the video path without work items, over a test family that delivers in the
// DPC: the delivery runs in the channel's DPC, and neither teardown frees the DMA memory while a DPC is still inside
// a delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/forms/device/input_monitor.h"
#include "driver/forms/device/second_generation.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/system_threads.h"
#include "platform/ks/ks_device.h"

namespace {

struct DpcFamily {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 2;
  static constexpr ULONG kSlotsPerChannel = 1;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 4096;
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kDeliversInDpc = true;
};

// A device whose board is a register map and whose start takes nothing but the interrupt, the engine and the thread;
// the delivery and the teardown steps that matter record themselves in order.
struct DpcDevice : forms::InputMonitor<DpcFamily, DpcDevice>, forms::SecondGenerationLifeCycle<DpcFamily, DpcDevice> {
  volatile LONG m_bHardwareInitialized;
  volatile LONG m_bVideoRunning[DpcFamily::kMaxVideoChannels];
  volatile LONG m_bAudioRunning[DpcFamily::kAudioChannels];
  volatile LONG m_dwPowerState;
  volatile LONG m_bDeviceLost;
  PKSDEVICE m_pKsDevice;
  PKINTERRUPT m_pInterrupt;
  ULONG m_nVideoChannels;

  std::mutex lock;  // the registers and the record, and the interrupt against its disconnection
  std::map<ULONG, ULONG> registers;
  std::atomic<bool> vanished{false};
  std::vector<std::string> steps;
  std::atomic<bool> delivering{false};
  std::atomic<bool> releaseDelivery{false};
  std::atomic<bool> dmaFreed{false};
  std::atomic<bool> interruptGone{false};
  KIRQL deliveryIrql = PASSIVE_LEVEL;

  void Record(const std::string& step) {
    std::lock_guard<std::mutex> guard(lock);
    steps.push_back(step);
  }

  bool IsLost() const { return LoadShared(m_bDeviceLost) != 0; }
  ULONG ReadRegister(ULONG offset) {
    std::lock_guard<std::mutex> guard(lock);
    if (vanished || IsLost()) {
      StoreShared(m_bDeviceLost, 1);
      return forms::reg::kAllOnes;
    }
    return registers[offset];
  }
  void WriteRegister(ULONG offset, ULONG value) {
    std::lock_guard<std::mutex> guard(lock);
    if (!vanished && !IsLost()) registers[offset] = value;
  }
  ULONG UpdateEnableBits(ULONG offset, ULONG bits, bool set) {
    const ULONG value = ReadRegister(offset);
    WriteRegister(offset, set ? (value | bits) : (value & ~bits));
    return value;
  }
  static void BusyWaitUs(ULONG) {}

  NTSTATUS StartDevice(PIRP) {
    m_pInterrupt = reinterpret_cast<PKINTERRUPT>(this);
    StoreShared(m_bHardwareInitialized, 1);
    const NTSTATUS status = StartKSThread();
    if (NT_SUCCESS(status)) m_bThreadStarted = 1;
    return status;
  }
  void FreeFilterFactories() {}
  void DisconnectInterrupt() {
    {
      std::lock_guard<std::mutex> guard(lock);
      m_pInterrupt = nullptr;
    }
    Record("interrupt disconnected");
    interruptGone = true;
  }
  void FreeDmaBuffers() {
    Record("dma freed");
    dmaFreed = true;
  }
  void UnmapRegisters() {}
  void ReleaseDmaAdapter() {}
  void PollInputSignals() { ReadRegister(forms::reg::kInputStatus); }
  void WakeAllVideoClients() {}

  // The channel's delivery: it holds the DPC, spinning without a wait as a copy at DISPATCH_LEVEL would, until the
  // test lets it go.
  LONG ProcessVideoInterrupt(ULONG) {
    deliveryIrql = KeGetCurrentIrql();
    Record("delivery entered");
    delivering = true;
    while (!releaseDelivery) KeStallExecutionProcessor(10);
    Record("delivery left");
    delivering = false;
    return 0;
  }

  void Interrupt(ULONG ch) {
    std::lock_guard<std::mutex> guard(lock);
    if (m_pInterrupt != nullptr)
      KeInsertQueueDpc(&m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), this);
  }
};

// The DPC path keeps nothing of the work items.
template <class Device>
concept HasWorkItems = requires(Device& device) {
  device.m_WorkItem;
  device.m_lWorkOutstanding;
};
static_assert(!HasWorkItems<DpcDevice>);

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class DpcDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitKsObject(ksRecord_.ks, platform::KsObjectKind::kDevice, nullptr, &ksRecord_.mutex, &ksRecord_);
    NewDevice();
  }
  void TearDown() override { EndDevice(); }

  // Add: a zeroed Device in D0 with no thread.
  void NewDevice() {
    device_ = std::make_unique<DpcDevice>();
    device_->m_pKsDevice = &ksRecord_.ks.object;
    device_->m_nVideoChannels = DpcFamily::kMaxVideoChannels;
    device_->InitializeLifeCycle();
  }
  void EndDevice() {
    device_->releaseDelivery = true;
    if (device_->m_bThreadExitPending) device_->PnpStop();
    EXPECT_TRUE(WaitFor([] { return platform::RunningSystemThreads() == 0; }));
  }

  platform::DeviceRecord ksRecord_;
  std::unique_ptr<DpcDevice> device_;
};

// A delivery runs in the channel's DPC at DISPATCH_LEVEL. Whichever side tears down (Stop, or the polling thread
// after the board vanished), the DMA memory goes only after the interrupt is disconnected and the DPC that is inside a
// delivery has left it.
TEST_F(DpcDelivery, TeardownFreesTheDmaMemoryOnlyOnceTheDeliveryInTheDpcHasLeft) {
  for (const bool abnormal : {false, true}) {
    SCOPED_TRACE(abnormal ? "the thread's teardown" : "Stop");
    NewDevice();
    ASSERT_EQ(device_->PnpStart(nullptr), STATUS_SUCCESS);
    StoreShared(device_->m_bVideoRunning[1], 1);
    device_->Interrupt(1);
    ASSERT_TRUE(WaitFor([&] { return device_->delivering.load(); }));
    EXPECT_EQ(device_->deliveryIrql, DISPATCH_LEVEL);

    // Held until the DMA memory is freed, or until a teardown that waits for the DPC has had ample time to free it.
    std::thread releaser([&] {
      WaitFor([&] { return device_->interruptGone.load(); });
      WaitFor([&] { return device_->dmaFreed.load(); }, std::chrono::milliseconds(300));
      device_->releaseDelivery = true;
    });
    if (abnormal) {
      device_->vanished = true;
      device_->ReadRegister(forms::reg::kControl);
      device_->MarkAbnormalExit();
      ASSERT_TRUE(WaitFor([&] { return device_->dmaFreed.load(); }));
    }
    device_->PnpStop();
    releaser.join();
    EXPECT_EQ(device_->steps, (std::vector<std::string>{"delivery entered", "interrupt disconnected", "delivery left",
                                                        "dma freed"}));
    EndDevice();
  }
}

}  // namespace
