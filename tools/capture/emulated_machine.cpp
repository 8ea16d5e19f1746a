// The emulated machine with the ostrel driver and one simulated board.
#include "tools/capture/emulated_machine.h"

#include "driver/dispatch/board_dispatch.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/board.h"
#include "sim/board_catalog.h"
#include "tools/capture/status_text.h"

namespace capture_tool {

struct EmulatedMachine::State {
  std::unique_ptr<sim::Board> board;  // declared first: the board outlives the machine
  sim::CaptureBoard* capturing = nullptr;  // the board when it is simulated down to its registers
  std::unique_ptr<platform::Machine> machine;
  BoardOutcome outcome;
};

namespace {

sim::InputState ToInputState(const VideoInput& input) {
  return sim::InputState{input.signal, input.width, input.height, input.interlaced, input.rate, input.hdcp};
}

}  // namespace

EmulatedMachine::EmulatedMachine(const BoardRequest& request) : state_(std::make_unique<State>()) {
  const ULONG family = dispatch::LookupBoardFamily(request.vendorId, request.deviceId);
  const sim::PciIdentity identity = sim::ProductIdentity(request.vendorId, request.deviceId);
  sim::BoardSetup setup;
  setup.transport = request.transport;
  for (const VideoInput& input : request.inputs) setup.inputs.push_back(ToInputState(input));
  sim::MadeBoard made = sim::MakeBoard({request.vendorId, request.deviceId}, setup);
  if (made.board != nullptr) {
    state_->capturing = made.board.get();
    state_->board = std::move(made.board);
  } else {
    state_->board = std::make_unique<sim::Board>(identity);
  }

  platform::ClearDebugLog();
  state_->machine = std::make_unique<platform::Machine>(DriverEntry);
  BoardOutcome& outcome = state_->outcome;
  const std::u16string longestId = sim::HardwareIds(identity).front();
  outcome.hardwareId.assign(longestId.begin(), longestId.end());
  outcome.family = family;
  if (!NT_SUCCESS(state_->machine->DriverEntryStatus())) {
    outcome.problem = "the driver did not load: DriverEntry returned " + StatusText(state_->machine->DriverEntryStatus());
    return;
  }
  platform::DeviceNode* node = state_->machine->Plug(*state_->board);
  const NTSTATUS add = state_->machine->AddStatus(node);
  if (!NT_SUCCESS(add)) {
    outcome.problem = "the driver refused the board: " + RefusalReason(add, family) + ", " + StatusText(add);
    return;
  }
  const NTSTATUS start = state_->machine->Start(node);
  if (!NT_SUCCESS(start)) {
    outcome.problem = "the board did not start: " + StatusText(start);
    return;
  }
  outcome.running = true;
}

EmulatedMachine::~EmulatedMachine() { state_->machine.reset(); }

const BoardOutcome& EmulatedMachine::Outcome() const { return state_->outcome; }

void EmulatedMachine::SetInput(unsigned channel, const VideoInput& input) {
  if (state_->capturing != nullptr) state_->capturing->SetInput(channel, ToInputState(input));
}

std::vector<std::string> EmulatedMachine::DriverLog() const { return platform::DebugLogLines(); }

}  // namespace capture_tool
