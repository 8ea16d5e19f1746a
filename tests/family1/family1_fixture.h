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
#include "tests/support/input_rate.h"
#include "tests/support/slot_client.h"
#include "tests/support/wait_until.h"

namespace family1_testing {

constexpr uint32_t kInputRate = test_support::InputRate(60);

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

// One capture client of a channel.
using SlotClient = test_support::SlotClient<family1::Device>;

}  // namespace family1_testing
