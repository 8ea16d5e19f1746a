// A board of a second-generation family in the emulated machine, bound to the family's device side through a test
// driver whose Add hands the device the filter-factory routine a test chooses. A family's fixture takes these with
// its own device, simulated board and factories.
#pragma once

#include <memory>

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/filter_factories.h"
#include "driver/forms/device/start_stop_power_dispatch.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/input_state.h"
#include "tests/support/input_rate.h"
#include "tests/support/wait_until.h"

namespace second_generation_testing {

constexpr uint32_t kInputRate = test_support::InputRate(30);

// A progressive (or, with `interlaced`, field) input with a signal at the tests' rate; `height` is the lines of a
// field when interlaced.
inline sim::InputState Input(uint32_t width, uint32_t height, bool interlaced = false) {
  return sim::InputState{true, width, height, interlaced, kInputRate, false};
}

// Filter-factory routines a test driver's Add can hand the device.
template <typename Device>
NTSTATUS NoFactories(Device*) {
  return STATUS_SUCCESS;
}

// "HDAudio<n + 1>" from entry n of the family's embedded-audio descriptor set, n the board index.
template <typename Device, auto& kAudioFilterDescriptors>
NTSTATUS EmbeddedAudioFactory(Device* device) {
  const ULONG n = device->m_nBoardIndex;
  KsAcquireDevice(device->m_pKsDevice);
  const NTSTATUS status = forms::CreateNamedFilterFactory(device->m_pKsDevice, &kAudioFilterDescriptors[n],
                                                          L"HDAudio%d", n + 1, &device->m_pAudioFactory[0]);
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

// The driver entry of a driver that binds every board to the family's device side on the second-generation life
// cycle through its `kPnpAdd`, handing the device `kCreateFactories`.
template <typename Device, NTSTATUS (*kPnpAdd)(PKSDEVICE, typename Device::FilterFactoryCreator),
          NTSTATUS (*kCreateFactories)(Device*)>
class TestDriver {
 public:
  static NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    return KsInitializeDriver(driver, registryPath, &kDescriptor);
  }

 private:
  static NTSTATUS Add(PKSDEVICE device) { return kPnpAdd(device, kCreateFactories); }
  static constexpr KSDEVICE_DISPATCH kDispatch = forms::StartStopPowerDispatch<Device, Add>();
  static constexpr KSDEVICE_DESCRIPTOR kDescriptor = {
      .Dispatch = &kDispatch, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
      .Version = KSDEVICE_DESCRIPTOR_VERSION};
};

// The family's simulated board plugged into a machine that runs `entry`; the device is the family's context of it.
template <typename FamilyDevice, typename SimulatedBoard, FamilyDevice* (*kDeviceOf)(PKSDEVICE)>
class BoardMachine {
 public:
  template <typename Config>
  BoardMachine(const Config& config, PDRIVER_INITIALIZE entry)
      : board_(std::make_unique<SimulatedBoard>(config)), machine_(entry) {
    node_ = machine_.Plug(*board_);
  }
  // The stand-in's Remove does not stop a started board; its pool must be back before the machine goes.
  ~BoardMachine() {
    if (machine_.IsStarted(node_)) machine_.Stop(node_);
  }
  BoardMachine(const BoardMachine&) = delete;
  BoardMachine& operator=(const BoardMachine&) = delete;

  NTSTATUS Start() { return machine_.Start(node_); }
  NTSTATUS Stop() { return machine_.Stop(node_); }
  FamilyDevice* Device() const { return kDeviceOf(machine_.KsDeviceOf(node_)); }
  SimulatedBoard& Board() { return *board_; }
  platform::Machine& Machine() { return machine_; }
  platform::DeviceNode* Node() { return node_; }

  // Waits until the polling thread shows channel ch with a signal at this stored geometry.
  bool AwaitTaken(ULONG ch, uint32_t width, uint32_t height, bool interlaced = false) {
    FamilyDevice* device = Device();
    return test_support::WaitUntil([=] {
      const forms::ChannelFormat& format = device->m_ChannelFormat[ch][0];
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
  std::unique_ptr<SimulatedBoard> board_;
  platform::Machine machine_;
  platform::DeviceNode* node_;
};

}  // namespace second_generation_testing
