// The capture rig: the real driver and simulated boards in the emulated machine.
#include "tests/support/capture_rig.h"

#include <chrono>
#include <cstdint>

#include "driver/common/pool_tag.h"
#include "driver/dispatch/board_dispatch.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/registry.h"
#include "tests/support/device_probe.h"
#include "tests/support/simulated_board.h"
#include "tests/support/wait_until.h"

namespace test_rig {

// Numbers boards by their position and turns each test call into a call on the emulated machine,
// the simulated board or the probe of the driver bound to it. Plug adds a board and its node
// together, so one number indexes both lists; entries are never erased, so a number stays good
// through Remove and Replug. Calls that go through a probe need a device bound to a family,
// because ProbeOf aborts otherwise. Pool, log and stray-DMA figures come from platform-wide
// functions and cover the whole machine, not one board.
struct CaptureRig::State {
  std::vector<std::unique_ptr<sim::CaptureBoard>> boards;  // declared first: boards outlive the machine
  std::unique_ptr<platform::Machine> machine;
  std::vector<platform::DeviceNode*> nodes;  // each board's current slot

  platform::DeviceNode* Node(int board) const { return nodes[static_cast<size_t>(board)]; }
  sim::CaptureBoard& Board(int board) const { return *boards[static_cast<size_t>(board)]; }
  PKSDEVICE KsDevice(int board) const { return machine->KsDeviceOf(Node(board)); }
  const DeviceProbe& Probe(int board) const { return ProbeOf(KsDevice(board)); }
};

namespace {

sim::InputState ToInput(const RigInput& input) {
  return sim::InputState{input.signal, input.width, input.height, input.interlaced, input.rate, false};
}

sim::BoardSetup SetupOf(const RigBoard& board) {
  sim::BoardSetup setup;
  setup.boardIndex = board.boardIndex;
  setup.hardwareVersion = board.hardwareVersion;
  setup.transport = board.transport;
  // Listed inputs keep their place: one listed input on a board with four gives input 0 as listed
  // and inputs 1 to 3 as copies of `otherInputs`. Without `otherInputs` the list stays short.
  for (const RigInput& input : board.inputs) setup.inputs.push_back(ToInput(input));
  if (board.otherInputs) {
    const unsigned inputs =
        sim::SimulatedShape({board.board.vendorId, board.board.deviceId}).value_or(sim::BoardShape{}).videoInputs;
    // The size check keeps resize from cutting a list longer than the board's input count.
    if (setup.inputs.size() < inputs) setup.inputs.resize(inputs, ToInput(*board.otherInputs));
  }
  return setup;
}

}  // namespace

CaptureRig::CaptureRig() : state_(std::make_unique<State>()) {
  state_->machine = std::make_unique<platform::Machine>(DriverEntry);
}

// Start's result is dropped, so a board that fails to start still keeps its number. A test that
// needs the result calls Plug and Start itself.
CaptureRig::CaptureRig(const std::vector<RigBoard>& boards) : CaptureRig() {
  for (const RigBoard& board : boards) Start(Plug(board));
}

// The machine goes while the boards and the node list both still exist; member order alone would
// destroy the node list before it.
CaptureRig::~CaptureRig() { state_->machine.reset(); }

int CaptureRig::Plug(const RigBoard& board) {
  // The board is stored before the machine gets a reference to it. Each is held by pointer, so
  // that reference survives the vector growing.
  state_->boards.push_back(test_boards::MakeSimulatedBoard(board.board, SetupOf(board)));
  state_->nodes.push_back(state_->machine->Plug(*state_->boards.back()));
  return static_cast<int>(state_->boards.size()) - 1;
}

void CaptureRig::Replug(int board) {
  // The same board object goes back in under the same number. Only its node is replaced, so later
  // calls reach the new device.
  state_->Board(board).Connect(nullptr);
  state_->nodes[static_cast<size_t>(board)] = state_->machine->Plug(state_->Board(board));
}

bool CaptureRig::Start(int board) { return NT_SUCCESS(state_->machine->Start(state_->Node(board))); }

bool CaptureRig::Stop(int board) { return NT_SUCCESS(state_->machine->Stop(state_->Node(board))); }

bool CaptureRig::QueryRemove(int board) { return NT_SUCCESS(state_->machine->QueryRemove(state_->Node(board))); }

void CaptureRig::Remove(int board) { state_->machine->Remove(state_->Node(board)); }

void CaptureRig::PullOut(int board) {
  sim::CaptureBoard& pulled = state_->Board(board);
  // Set before the board vanishes, so that its DMA carries on from that moment; the machine hears
  // of the removal last, as with a real unplugging.
  pulled.ChangeFaults([](sim::FaultKnobs& knobs) { knobs.dmaAfterRemoval = true; });
  pulled.Vanish();
  state_->machine->SurpriseRemove(state_->Node(board));
}

void CaptureRig::SetPower(int board, int deviceState) {
  state_->machine->SetPower(state_->Node(board), static_cast<DEVICE_POWER_STATE>(deviceState));
}

void CaptureRig::ForgetStateInD3(int board) {
  state_->Board(board).ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.forgetsEngineStateInD3 = true;
    knobs.forgetsAddressesInD3 = true;
  });
}

void CaptureRig::SilenceFrames(int board, unsigned channel) {
  state_->Board(board).ChangeFaults([channel](sim::FaultKnobs& knobs) {
    // The knobs hold a number of frames, so the largest value stands for no end. Both parts must
    // be missing, or the other part would still arrive. DropFirstParts with 0 afterwards brings
    // back only the first parts.
    knobs.video[channel].missingFirstParts = UINT32_MAX;
    knobs.video[channel].missingSecondParts = UINT32_MAX;
  });
}

void CaptureRig::DropFirstParts(int board, unsigned channel, uint32_t count) {
  state_->Board(board).ChangeFaults([channel, count](sim::FaultKnobs& knobs) {
    // The count replaces what was left of an earlier one: 3 and then 2 leaves 2, not 5.
    knobs.video[channel].missingFirstParts = count;
  });
}

void CaptureRig::SetInput(int board, unsigned channel, const RigInput& input) {
  // This changes only what the board shows. The driver takes it up in its own time, so a test that
  // depends on it calls WaitForStableInput next.
  state_->Board(board).SetInput(channel, ToInput(input));
}

void CaptureRig::SetSettingsValue(int board, uint32_t type, const std::vector<uint8_t>& bytes) {
  platform::SetDeviceRegistryValue(state_->machine->PhysicalDeviceOf(state_->Node(board)), u"TesselSettings", type,
                                   bytes);
}

void CaptureRig::SetSettings(int board, uint32_t value) {
  // The value is stored as it lies in memory, low byte first on Windows: 0x102 becomes 02 01 00
  // 00.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  SetSettingsValue(board, kRegDword, std::vector<uint8_t>(bytes, bytes + sizeof value));
}

bool CaptureRig::WaitForStableInput(int board, unsigned channel) const {
  PKSDEVICE device = state_->KsDevice(board);
  const DeviceProbe& probe = state_->Probe(board);
  // Read once, so a change of input during the wait is not followed. The probes want a signal as
  // well as matching width and height, so an input without one uses up the 20 seconds and gives
  // false.
  const sim::InputState wanted = state_->Board(board).Input(channel);
  return test_support::WaitUntil([&] { return probe.inputTaken(device, channel, wanted.width, wanted.height); },
                                 std::chrono::seconds(20), std::chrono::milliseconds(2));
}

unsigned CaptureRig::AllocatedSlots(int board, unsigned channel) const {
  // Device and probe are looked up on each call, since Replug gives the board another node.
  return state_->Probe(board).allocatedSlots(state_->KsDevice(board), channel);
}

unsigned CaptureRig::HeldFrames(int board, unsigned channel) const {
  return state_->Probe(board).heldFrames(state_->KsDevice(board), channel);
}

bool CaptureRig::ChannelRunning(int board, unsigned channel) const {
  return state_->Probe(board).channelRunning(state_->KsDevice(board), channel);
}

unsigned CaptureRig::AllocatedAudioSlots(int board, unsigned audioChannel) const {
  return state_->Probe(board).allocatedAudioSlots(state_->KsDevice(board), audioChannel);
}

bool CaptureRig::AudioChannelRunning(int board, unsigned audioChannel) const {
  return state_->Probe(board).audioChannelRunning(state_->KsDevice(board), audioChannel);
}

void CaptureRig::HoldProcessingPass(int board, unsigned channel, bool inside) {
  PKSDEVICE device = state_->KsDevice(board);
  const DeviceProbe& probe = state_->Probe(board);
  // Visits the filters open now; one opened later is not counted. Pair each `inside` call with a
  // later opposite one while the same filters are open, or their counts stay uneven. The probe
  // itself passes over filters of other channels.
  for (PKSFILTERFACTORY factory = KsDeviceGetFirstChildFilterFactory(device); factory != nullptr;
       factory = KsFilterFactoryGetNextSiblingFilterFactory(factory)) {
    for (PKSFILTER filter = KsFilterFactoryGetFirstChildFilter(factory); filter != nullptr;
         filter = KsFilterGetNextSiblingFilter(filter))
      probe.holdProcessingPass(filter, channel, inside);
  }
}

void CaptureRig::FailNextPoolAllocation(const char (&tag)[5]) { platform::FailNextPoolAllocations(PoolTag(tag), 1); }

size_t CaptureRig::PoolBlocks() const { return platform::OutstandingPool().size(); }

size_t CaptureRig::PoolBlocksTagged(const char (&tag)[5]) const {
  size_t count = 0;
  for (const platform::PoolBlock& block : platform::OutstandingPool()) count += block.tag == PoolTag(tag) ? 1 : 0;
  return count;
}

uint32_t CaptureRig::DevInst(int board) const {
  return platform::DevInstOf(state_->machine->PhysicalDeviceOf(state_->Node(board)));
}

size_t CaptureRig::LiveDmaBuffers(int board) const {
  // Matches on the current node, so after Replug buffers of the earlier device are not counted.
  size_t live = 0;
  for (const platform::CommonBufferInfo& buffer : platform::LiveCommonBuffers())
    live += buffer.node == state_->Node(board) ? 1 : 0;
  return live;
}

uint64_t CaptureRig::DmaWritesAfterRemoval(int board) const { return state_->Board(board).DmaWritesAfterRemoval(); }

uint64_t CaptureRig::DmaErrors(int board) const { return state_->Board(board).DmaErrors(); }

uint64_t CaptureRig::StrayDmaTransfers() const { return platform::StrayDmaCount(); }

size_t CaptureRig::LogLines(const std::string& text) const { return platform::DebugLogLinesWith(text).size(); }

size_t CaptureRig::HotplugLines(const std::string& text) const {
  size_t lines = 0;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]"))
    lines += line.find(text) != std::string::npos ? 1 : 0;
  return lines;
}

std::vector<std::string> CaptureRig::HotplugEvents() const {
  // "[VYXVP HOTPLUG] id=<n> <event> ...": the word after the id.
  std::vector<std::string> events;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]")) {
    // The search starts at "id=" because the prefix has a space of its own. In "[VYXVP HOTPLUG]
    // id=3 query-remove x", "id=" is at 16, the next space at 20 and the event at 21. If the event
    // ends the line, the second find gives npos and substr takes the rest.
    const size_t name = line.find(' ', line.find("id=")) + 1;
    events.push_back(line.substr(name, line.find(' ', name) - name));
  }
  return events;
}

std::string CaptureRig::HotplugLog() const {
  std::string log;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]")) log += line + "\n";
  return log;
}

void CaptureRig::ClearLog() { platform::ClearDebugLog(); }

}  // namespace test_rig
