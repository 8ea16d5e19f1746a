// The reliability rig: the real driver and simulated family-1 boards in the emulated machine.
#include "tests/reliability/reliability_rig.h"

#include <vector>

#include "driver/dispatch/board_dispatch.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/pnp_manager.h"
#include "tests/support/simulated_board.h"

namespace reliability {

// Keeps the emulated machine and its simulated boards behind plain board numbers. Plug stores a
// board and its device node at the same index, and the later calls use that number to reach one or
// both. Plug and play and power requests go to the machine through the node, while faults and DMA
// counters belong to the board. Replug changes the node but keeps the board, so the number stays
// valid.
struct ReliabilityRig::State {
  std::vector<std::unique_ptr<sim::CaptureBoard>> boards;  // declared first: boards outlive the machine
  std::unique_ptr<platform::Machine> machine;
  std::vector<platform::DeviceNode*> nodes;  // each board's current slot

  // There is no range check: the number must be one that Plug returned.
  platform::DeviceNode* Node(int board) const { return nodes[static_cast<size_t>(board)]; }
  sim::CaptureBoard& Board(int board) const { return *boards[static_cast<size_t>(board)]; }
};

ReliabilityRig::ReliabilityRig() : state_(std::make_unique<State>()) {
  state_->machine = std::make_unique<platform::Machine>(DriverEntry);
}

// The machine goes first, while the boards plugged into it still exist.
ReliabilityRig::~ReliabilityRig() { state_->machine.reset(); }

int ReliabilityRig::Plug(const PluggedBoard& board) {
  sim::BoardSetup setup;
  setup.boardIndex = board.boardIndex;
  const sim::InputState input{true, board.width, board.height, false, board.rate, false};
  // Every video input gets the same signal. An ID without a simulated shape falls back to the
  // input count of a default BoardShape.
  setup.inputs.assign(sim::SimulatedShape({board.board.vendorId, board.board.deviceId}).value_or(sim::BoardShape{}).videoInputs,
                      input);
  state_->boards.push_back(test_boards::MakeSimulatedBoard(board.board, setup));
  // The board is stored before the machine gets a reference to it. The vector holds pointers, so
  // that reference stays good when later boards make it grow.
  state_->nodes.push_back(state_->machine->Plug(*state_->boards.back()));
  return static_cast<int>(state_->boards.size()) - 1;
}

void ReliabilityRig::Replug(int board) {
  state_->Board(board).Connect(nullptr);
  // Replaces the old node, so DevInst and LiveDmaBuffers answer for the new device from here on.
  state_->nodes[static_cast<size_t>(board)] = state_->machine->Plug(state_->Board(board));
}

bool ReliabilityRig::Start(int board) { return NT_SUCCESS(state_->machine->Start(state_->Node(board))); }

bool ReliabilityRig::Stop(int board) { return NT_SUCCESS(state_->machine->Stop(state_->Node(board))); }

bool ReliabilityRig::QueryRemove(int board) { return NT_SUCCESS(state_->machine->QueryRemove(state_->Node(board))); }

void ReliabilityRig::Remove(int board) {
  state_->machine->Remove(state_->Node(board));
}

void ReliabilityRig::PullOut(int board) {
  sim::CaptureBoard& pulled = state_->Board(board);
  // Set before the board vanishes, so that its DMA goes on without a gap; the driver hears of the
  // removal last.
  pulled.ChangeFaults([](sim::FaultKnobs& knobs) { knobs.dmaAfterRemoval = true; });
  pulled.Vanish();
  state_->machine->SurpriseRemove(state_->Node(board));
}

void ReliabilityRig::SetPower(int board, int deviceState) {
  // The numbers match DEVICE_POWER_STATE, where PowerDeviceD0 is 1 and PowerDeviceD3 is 4.
  state_->machine->SetPower(state_->Node(board), static_cast<DEVICE_POWER_STATE>(deviceState));
}

void ReliabilityRig::ForgetStateInD3(int board) {
  state_->Board(board).ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.forgetsEngineStateInD3 = true;
    knobs.forgetsAddressesInD3 = true;
  });
}

uint32_t ReliabilityRig::DevInst(int board) const {
  return platform::DevInstOf(state_->machine->PhysicalDeviceOf(state_->Node(board)));
}

size_t ReliabilityRig::LiveDmaBuffers(int board) const {
  size_t live = 0;
  // Matches on the current node only. Buffers left by an earlier device no longer count after
  // Replug, so check before it.
  for (const platform::CommonBufferInfo& buffer : platform::LiveCommonBuffers())
    live += buffer.node == state_->Node(board) ? 1 : 0;
  return live;
}

uint64_t ReliabilityRig::DmaWritesAfterRemoval(int board) const {
  return state_->Board(board).DmaWritesAfterRemoval();
}

uint64_t ReliabilityRig::DmaErrors(int board) const { return state_->Board(board).DmaErrors(); }

// Counts for the whole machine, not for one board.
uint64_t ReliabilityRig::StrayDmaTransfers() const { return platform::StrayDmaCount(); }

size_t ReliabilityRig::HotplugLines(const std::string& text) const {
  size_t lines = 0;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]"))
    lines += line.find(text) != std::string::npos ? 1 : 0;
  return lines;
}

std::string ReliabilityRig::HotplugLog() const {
  std::string log;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]")) log += line + "\n";
  return log;
}

void ReliabilityRig::ClearLog() { platform::ClearDebugLog(); }

}  // namespace reliability
