// The second-generation life cycle over a test family with two video channels and three audio channels, whose board
// is a register file and whose start takes stand-in resources it counts: start and stop, the logged idle handshake,
// a failed start at each acquisition point, the abnormal exit and its race with Stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/forms/device/input_monitor.h"
#include "driver/forms/device/second_generation.h"
#include "driver/forms/device/start_stop_power_dispatch.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/system_threads.h"
#include "platform/ks/ks_device.h"

namespace {

struct LifeFamily {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 3;
  static constexpr ULONG kSlotsPerChannel = 2;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kAudioBuffersPerSlot = 2;
  static constexpr ULONG kCaptureBufferSize = 4096;
  static constexpr bool kLogsVideoSlotRelease = false;
};

// What a start takes, in the order it takes it; the thread is the stand-in's own.
enum Resource { kWindow, kAdapter, kInterrupt, kDma, kEngine, kFactories, kResourceCount };
const char* const kResourceNames[kResourceCount] = {"window", "adapter", "interrupt", "dma", "engine", "factories"};

struct LifeDevice : forms::InputMonitor<LifeFamily, LifeDevice>,
                    forms::SecondGenerationLifeCycle<LifeFamily, LifeDevice> {
  volatile LONG m_bHardwareInitialized;
  volatile LONG m_bVideoRunning[LifeFamily::kMaxVideoChannels];
  volatile LONG m_bAudioRunning[LifeFamily::kAudioChannels];
  volatile LONG m_dwPowerState;
  volatile LONG m_bDeviceLost;
  PKSDEVICE m_pKsDevice;
  PKINTERRUPT m_pInterrupt;
  ULONG m_nVideoChannels;

  std::mutex lock;  // the register file, and the interrupt against its disconnection
  std::map<ULONG, ULONG> registers;
  std::atomic<bool> stuckBusy;  // the engine never reports idle
  std::atomic<bool> vanished;  // the board reads all ones
  int failAt;      // the acquisition that fails, or kResourceCount
  bool held[kResourceCount];
  std::atomic<int> released[kResourceCount];
  std::atomic<int> polls;
  std::atomic<int> wakes;
  std::atomic<int> deliveries;
  std::atomic<bool> delivering;
  std::thread::id pnpThread;                // where the PnP callbacks run
  std::atomic<int> factoriesFreedUnlocked;  // factory removals outside the device mutex off the PnP thread
  std::atomic<int> dmaFreedTooEarly;        // DMA memory freed while something could still touch it

  // The board.
  bool IsLost() const { return LoadShared(m_bDeviceLost) != 0; }
  ULONG ReadRegister(ULONG offset) {
    std::lock_guard<std::mutex> guard(lock);
    if (vanished || IsLost()) {
      if (LoadShared(m_dwPowerState) == static_cast<LONG>(forms::kPowerD0)) StoreShared(m_bDeviceLost, 1);
      return forms::reg::kAllOnes;
    }
    const ULONG value = registers[offset];
    return offset == forms::reg::kControl && stuckBusy ? value | forms::reg::kControlDmaBusy : value;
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

  // The start: each resource in turn, then the thread, as the start sequence takes them.
  NTSTATUS StartDevice(PIRP) {
    for (int r = 0; r < kResourceCount; ++r) {
      if (r == failAt) return STATUS_INSUFFICIENT_RESOURCES;
      held[r] = true;
      if (r == kInterrupt) m_pInterrupt = reinterpret_cast<PKINTERRUPT>(this);
      if (r == kEngine) StoreShared(m_bHardwareInitialized, 1);
    }
    const NTSTATUS status = StartKSThread();
    if (!NT_SUCCESS(status)) {
      DbgPrint("StartKSThread fail");
      return status;
    }
    m_bThreadStarted = 1;
    return STATUS_SUCCESS;
  }
  void Release(Resource r) {
    if (!held[r]) return;
    held[r] = false;
    ++released[r];
  }
  void FreeFilterFactories() {
    if (held[kFactories] && !platform::DeviceRecordOf(m_pKsDevice)->mutex.HeldByCaller() &&
        std::this_thread::get_id() != pnpThread)
      ++factoriesFreedUnlocked;
    Release(kFactories);
  }
  void DisconnectInterrupt() {
    std::lock_guard<std::mutex> guard(lock);
    m_pInterrupt = nullptr;
    Release(kInterrupt);
  }
  void FreeDmaBuffers() {
    if (held[kDma] && (m_pInterrupt != nullptr || LoadShared(m_bHardwareInitialized) || delivering ||
                       LoadShared(m_lWorkOutstanding) != 0))
      ++dmaFreedTooEarly;
    Release(kDma);
    if (!held[kEngine]) return;
    held[kEngine] = false;  // the engine's memory is gone with the blocks
  }
  void UnmapRegisters() { Release(kWindow); }
  void ReleaseDmaAdapter() { Release(kAdapter); }

  // The paths the life cycle drives.
  void PollInputSignals() {
    ++polls;
    ReadRegister(forms::reg::kInputStatus);
  }
  LONG ProcessVideoInterrupt(ULONG) {
    delivering = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++deliveries;
    delivering = false;
    return 0;
  }
  void WakeAllVideoClients() { wakes += LifeFamily::kMaxVideoChannels; }  // one wake per channel
  void PnpPowerSet(DEVICE_POWER_STATE to, DEVICE_POWER_STATE) { StoreShared(m_dwPowerState, static_cast<LONG>(to)); }

  // An interrupt of video channel ch, unless the interrupt is disconnected.
  void Interrupt(ULONG ch) {
    std::lock_guard<std::mutex> guard(lock);
    if (m_pInterrupt != nullptr)
      KeInsertQueueDpc(&m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), this);
  }

  bool HoldsAnything() const {
    return std::any_of(std::begin(held), std::end(held), [](bool h) { return h; }) || m_pInterrupt != nullptr;
  }
};

std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The log lines of the life cycle, trimmed, in order; the handshake's poll lines counted apart.
struct LifeLog {
  std::vector<std::string> lines;
  int busyPolls = 0;
  size_t threadEndAt = 0;  // where "KSThread Exit" stood, when ReadLifeLogWithThreadEnd took it out
};
LifeLog ReadLifeLog() {
  LifeLog log;
  for (const std::string& line : platform::DebugLogLines()) {
    if (line.find("[ZR] Busy!!! statusreg =") != std::string::npos)
      ++log.busyPolls;
    else
      log.lines.push_back(Trimmed(line));
  }
  return log;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The log of a stop without the polling thread's "KSThread Exit", whose place it records. A stop returns only once
// the thread has ended, its last line included: no code of the driver runs on it after that.
LifeLog ReadLifeLogWithThreadEnd() {
  EXPECT_EQ(platform::RunningSystemThreads(), 0u) << "a thread outlived the stop";
  LifeLog log = ReadLifeLog();
  const auto end = std::find(log.lines.begin(), log.lines.end(), "KSThread Exit");
  EXPECT_NE(end, log.lines.end());
  log.threadEndAt = static_cast<size_t>(end - log.lines.begin());
  if (end != log.lines.end()) log.lines.erase(end);
  return log;
}

class SecondGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitKsObject(ksRecord_.ks, platform::KsObjectKind::kDevice, nullptr, &ksRecord_.mutex, &ksRecord_);
    NewDevice();
  }
  void TearDown() override {
    if (device_ != nullptr && device_->m_bThreadExitPending) device_->PnpStop();
    // A polling thread logs its end just after setting the event a stop waits for: the next test's log starts
    // after every thread of this one has ended.
    EXPECT_TRUE(WaitFor([] { return platform::RunningSystemThreads() == 0; }));
  }

  // Add: a zeroed Device in D0 with no thread.
  void NewDevice() {
    device_.reset(new LifeDevice());
    device_->m_pKsDevice = &ksRecord_.ks.object;
    device_->m_nVideoChannels = LifeFamily::kMaxVideoChannels;
    device_->failAt = kResourceCount;
    device_->pnpThread = std::this_thread::get_id();
    device_->InitializeLifeCycle();
  }

  NTSTATUS Start() { return device_->PnpStart(nullptr); }

  // The channels run, as the pins left them.
  void RunChannels() {
    StoreShared(device_->m_bVideoRunning[0], 1);
    StoreShared(device_->m_bVideoRunning[1], 1);
    device_->WriteRegister(forms::reg::kVideoEnable, 0x3);
    device_->WriteRegister(forms::reg::kAudioEnable, 0x7);
  }

  void ExpectEverythingReleasedOnce(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FALSE(device_->HoldsAnything());
    for (int r = 0; r < kResourceCount; ++r) {
      if (r == kEngine) continue;
      EXPECT_EQ(device_->released[r], 1) << kResourceNames[r];
    }
    EXPECT_EQ(device_->dmaFreedTooEarly, 0);
  }

  platform::DeviceRecord ksRecord_;
  std::unique_ptr<LifeDevice> device_;
};

// A Stop while the thread polls: the handshake with its logs, then the thread's end and the normal teardown, the
// lost flag 0 in the last line; the channels are off and their clients woken. A second Start of the same Device runs
// the engine start again with a new thread, and stops as cleanly.
TEST_F(SecondGeneration, StopOfAnIdleBoardLogsTheHandshakeThenTheNormalExitAndAStartAfterItRunsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("start " + std::to_string(round + 1));
    for (auto& count : device_->released) count = 0;
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    EXPECT_EQ(LoadShared(device_->m_bHardwareInitialized), 1);
    const int polls = device_->polls;
    ASSERT_TRUE(WaitFor([&] { return device_->polls >= polls + 2; })) << "one pass per video channel";
    RunChannels();
    device_->wakes = 0;
    platform::ClearDebugLog();
    device_->PnpStop();

    LifeLog log = ReadLifeLogWithThreadEnd();
    EXPECT_EQ(log.busyPolls, 1);
    EXPECT_GE(log.threadEndAt, 3u) << "the thread ends after the handshake";
    EXPECT_LT(log.threadEndAt, log.lines.size()) << "and before the stop's last line";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"[ZR]::PnpStop", "Check Busy in !!!", "[ZR]Check Busy out !!!",
                                                   "nomal exit ==0", "[ZR]::Stop Card Exit[0]"}));
    EXPECT_EQ(device_->registers[forms::reg::kVideoEnable], 0u);
    EXPECT_EQ(device_->registers[forms::reg::kAudioEnable], 0u);
    EXPECT_EQ(device_->registers[forms::reg::kControl], forms::reg::kControlIdleRequest);
    EXPECT_EQ(device_->m_bVideoRunning[1], 0);
    EXPECT_EQ(device_->m_bAudioRunning[2], 0);
    EXPECT_EQ(device_->wakes, 2);
    ExpectEverythingReleasedOnce("after Stop");
    EXPECT_EQ(device_->m_hThread, nullptr);
    EXPECT_EQ(device_->m_bThreadStarted, 0u);
    // Stopped, the board counts as gone for its pins, whose queued reads then come back; that is no abnormal exit,
    // and the next round's Start runs it again.
    EXPECT_EQ(LoadShared(device_->m_bDeviceLost), 1);
    device_->MarkAbnormalExit();
    EXPECT_EQ(LoadShared(device_->m_bAbnormalExit), 0);
  }
}

NTSTATUS AddNothing(PKSDEVICE) { return STATUS_SUCCESS; }

// The table has Add, Start, Stop and SetPower only, so Remove and surprise removal pass the board by; its entries
// reach the Device the KSDEVICE carries.
TEST_F(SecondGeneration, TheDeviceCallbacksAreAddStartStopAndSetPowerOnly) {
  constexpr KSDEVICE_DISPATCH dispatch = forms::StartStopPowerDispatch<LifeDevice, AddNothing>();
  EXPECT_EQ(dispatch.Add, AddNothing);
  EXPECT_EQ(dispatch.QueryRemove, nullptr);
  EXPECT_EQ(dispatch.Remove, nullptr);
  EXPECT_EQ(dispatch.SurpriseRemoval, nullptr);
  EXPECT_EQ(dispatch.QueryStop, nullptr);
  EXPECT_EQ(dispatch.PostStart, nullptr);

  KSDEVICE& ksDevice = ksRecord_.ks.object;
  ksDevice.Context = device_.get();
  ASSERT_EQ(dispatch.Start(&ksDevice, nullptr, nullptr, nullptr), STATUS_SUCCESS);
  EXPECT_NE(device_->m_hThread, nullptr);
  dispatch.SetPower(&ksDevice, nullptr, PowerDeviceD3, PowerDeviceD0);
  EXPECT_EQ(LoadShared(device_->m_dwPowerState), PowerDeviceD3);
  dispatch.SetPower(&ksDevice, nullptr, PowerDeviceD0, PowerDeviceD3);
  platform::ClearDebugLog();
  dispatch.Stop(&ksDevice, nullptr);
  EXPECT_TRUE(platform::DebugLogContains("[ZR]::Stop Card Exit[0]"));
  EXPECT_FALSE(device_->HoldsAnything());
}

// An engine that never reports idle: 20000 logged polls, then the channels go off and the stop goes on.
TEST_F(SecondGeneration, AnEngineThatStaysBusyCostsTwentyThousandLoggedPollsAndTheStopGoesOn) {
  ASSERT_EQ(Start(), STATUS_SUCCESS);
  RunChannels();
  device_->stuckBusy = true;
  platform::ClearDebugLog();
  device_->PnpStop();
  const LifeLog log = ReadLifeLogWithThreadEnd();
  EXPECT_EQ(log.busyPolls, 20000);
  EXPECT_EQ(log.lines.front(), "[ZR]::PnpStop");
  EXPECT_EQ(log.lines[2], "[ZR]Check Busy out !!!");
  EXPECT_EQ(log.lines.back(), "[ZR]::Stop Card Exit[0]");
  EXPECT_EQ(device_->registers[forms::reg::kVideoEnable], 0u);
  EXPECT_EQ(device_->registers[forms::reg::kAudioEnable], 0u);
  ExpectEverythingReleasedOnce("after Stop");
}

// A thread that cannot be created fails the Start and gives back what it took; the board stays startable, and the
// next Start runs a polling thread. A second StartKSThread while that thread runs is refused and leaves it alone.
TEST_F(SecondGeneration, AFailedThreadCreationLeavesTheBoardStartable) {
  platform::ClearDebugLog();
  platform::FailNextSystemThreadCreation();
  EXPECT_EQ(Start(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_TRUE(platform::DebugLogContains("StartKSThread fail"));
  EXPECT_FALSE(device_->HoldsAnything());
  EXPECT_EQ(device_->m_hThread, nullptr);

  ASSERT_EQ(Start(), STATUS_SUCCESS);
  const int polls = device_->polls;
  EXPECT_TRUE(WaitFor([&] { return device_->polls > polls; })) << "the second Start's thread polls";
  HANDLE running = device_->m_hThread;
  EXPECT_EQ(device_->StartKSThread(), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(device_->m_hThread, running);
  EXPECT_EQ(LoadShared(device_->m_bThreadStopRequest), 0);
  device_->PnpStop();
  EXPECT_FALSE(device_->HoldsAnything());
}

// A Start that fails at any acquisition gives back everything taken before it, each thing once, and the engine it
// started is idled before its memory goes; the next Start of the same Device succeeds.
TEST_F(SecondGeneration, AStartFailingAtEachAcquisitionGivesBackEverythingItTook) {
  for (int failAt = 0; failAt <= kResourceCount; ++failAt) {
    const bool threadFails = failAt == kResourceCount;
    SCOPED_TRACE(threadFails ? "thread" : kResourceNames[failAt]);
    NewDevice();
    device_->failAt = failAt;
    if (threadFails) platform::FailNextSystemThreadCreation();
    EXPECT_FALSE(NT_SUCCESS(Start()));
    EXPECT_FALSE(device_->HoldsAnything());
    for (int r = 0; r < kResourceCount; ++r) {
      if (r == kEngine) continue;
      EXPECT_EQ(device_->released[r], r < failAt ? 1 : 0) << kResourceNames[r];
    }
    EXPECT_EQ(device_->dmaFreedTooEarly, 0);
    EXPECT_EQ(LoadShared(device_->m_bHardwareInitialized), 0);

    device_->failAt = kResourceCount;
    EXPECT_EQ(Start(), STATUS_SUCCESS);
    device_->PnpStop();
    EXPECT_FALSE(device_->HoldsAnything());
  }
}

// The board vanishes while applications use it and a pin finds it lost in D0: the thread tears it down within a
// period, removing the factories under the device mutex, and wakes the clients. The Stop that follows releases
// nothing again and shows the lost flag; a later Start of the same Device cannot start a thread, fails and gives
// back what it took.
TEST_F(SecondGeneration, ABoardLostInD0IsTornDownByItsThreadAndALaterStartFails) {
  ASSERT_EQ(Start(), STATUS_SUCCESS);
  RunChannels();
  platform::ClearDebugLog();
  device_->vanished = true;
  device_->ReadRegister(forms::reg::kControl);  // a pin's register read meets the vanished board
  ASSERT_EQ(LoadShared(device_->m_bDeviceLost), 1);
  device_->MarkAbnormalExit();
  ASSERT_TRUE(WaitFor([&] { return platform::DebugLogContains("KSThread Exit"); }));
  EXPECT_TRUE(platform::DebugLogContains(" No nomal exit ==1 "));
  ExpectEverythingReleasedOnce("after the thread's teardown");
  EXPECT_EQ(device_->factoriesFreedUnlocked, 0) << "the factories are removed under the device mutex";
  EXPECT_EQ(device_->wakes, 2);
  EXPECT_EQ(device_->m_bThreadStarted, 0u);

  platform::ClearDebugLog();
  device_->PnpStop();
  const LifeLog log = ReadLifeLog();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[ZR]::PnpStop", "[ZR]::Stop Card Exit[1]"}));
  ExpectEverythingReleasedOnce("after Stop");
  EXPECT_EQ(device_->m_hThread, nullptr) << "the stop waited for the thread and closed its handle";
  EXPECT_EQ(platform::RunningSystemThreads(), 0u);

  device_->vanished = false;
  for (auto& count : device_->released) count = 0;
  platform::ClearDebugLog();
  EXPECT_EQ(Start(), STATUS_UNSUCCESSFUL);
  EXPECT_TRUE(platform::DebugLogContains("StartKSThread fail"));
  EXPECT_EQ(LoadShared(device_->m_bDeviceLost), 0) << "a Start clears the lost flag";
  ExpectEverythingReleasedOnce("after the failed Start");
}

// Outside D0 a pin that finds the board lost leaves it to Stop.
TEST_F(SecondGeneration, ALostBoardInALowPowerStateIsLeftToStop) {
  ASSERT_EQ(Start(), STATUS_SUCCESS);
  StoreShared(device_->m_dwPowerState, static_cast<LONG>(PowerDeviceD3));
  StoreShared(device_->m_bDeviceLost, 1);
  device_->MarkAbnormalExit();
  EXPECT_EQ(LoadShared(device_->m_bAbnormalExit), 0);
  platform::ClearDebugLog();
  device_->PnpStop();
  EXPECT_FALSE(platform::DebugLogContains(" No nomal exit ==1 "));
  EXPECT_TRUE(platform::DebugLogContains("nomal exit ==0"));
  EXPECT_TRUE(platform::DebugLogContains("[ZR]::Stop Card Exit[1]"));
  ExpectEverythingReleasedOnce("after Stop");
}

// The abnormal exit racing Stop while frames arrive, at seeded moments: the board is torn down once, by one side,
// with the interrupt gone, the DPCs flushed and the work items done before its DMA memory goes, and Stop returns
// once the thread has ended. Each channel has at most one work item queued and one delivery running at a time.
TEST_F(SecondGeneration, AnAbnormalExitRacingStopTearsDownOnceAndNeverHangs) {
  std::mt19937 random(17);
  int threadTeardowns = 0;
  int deliveries = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NewDevice();
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    RunChannels();
    std::atomic<bool> pumping{true};
    std::thread interrupts([&] {
      while (pumping) {
        device_->Interrupt(0);
        device_->Interrupt(1);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
    const auto lossAfter = std::chrono::milliseconds(random() % 80);
    const auto stopAfter = std::chrono::milliseconds(random() % 80);
    platform::ClearDebugLog();
    std::thread pin([&] {
      std::this_thread::sleep_for(lossAfter);
      device_->vanished = true;
      device_->ReadRegister(forms::reg::kControl);
      device_->MarkAbnormalExit();
    });
    std::this_thread::sleep_for(stopAfter);
    device_->PnpStop();
    pin.join();
    pumping = false;
    interrupts.join();

    ExpectEverythingReleasedOnce("after the race");
    const int normal = static_cast<int>(platform::DebugLogLinesWith("nomal exit ==0").size());
    const int abnormal = static_cast<int>(platform::DebugLogLinesWith(" No nomal exit ==1").size());
    EXPECT_EQ(normal + abnormal, 1);
    threadTeardowns += abnormal;
    deliveries += device_->deliveries;
    EXPECT_EQ(platform::DebugLogLinesWith("Stop Card Exit").size(), 1u);
    // The thread logs its end just after setting the event the stop waits for.
    EXPECT_TRUE(WaitFor([] { return platform::DebugLogContains("KSThread Exit"); }));
    EXPECT_EQ(platform::DebugLogLinesWith("KSThread Exit").size(), 1u);
    EXPECT_EQ(device_->factoriesFreedUnlocked, 0);
    EXPECT_EQ(LoadShared(device_->m_lWorkOutstanding), 0);
    EXPECT_EQ(LoadShared(device_->m_bWorkQueued[0]), 0);
  }
  EXPECT_GT(threadTeardowns, 0) << "the thread won some races";
  EXPECT_LT(threadTeardowns, 40) << "Stop won some races";
  EXPECT_GT(deliveries, 0);
}

}  // namespace
