// The family-1 rig: the real driver on simulated boards in the emulated machine.
#include "tests/video/family1_rig.h"

#include <chrono>
#include <thread>

#include "driver/common/pool_tag.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/video/video_filter.h"
#include "driver/dispatch/board_dispatch.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/registry.h"
#include "tests/support/simulated_board.h"
#include "tests/support/wait_until.h"

namespace video_test {

// `boards` and `nodes` are filled in the same order by the constructor, so the `board` argument of
// the rig's methods is an index into both and must be below the number of boards given.
struct Family1Rig::State {
  std::vector<std::unique_ptr<sim::CaptureBoard>> boards;  // declared first: boards outlive the machine
  std::unique_ptr<platform::Machine> machine;
  std::vector<platform::DeviceNode*> nodes;

  family1::Device* Device(int board) const {
    return family1::DeviceOf(machine->KsDeviceOf(nodes[static_cast<size_t>(board)]));
  }
};

namespace {

sim::InputState ToInput(const RigInput& input) {
  return sim::InputState{input.signal, input.width, input.height, input.interlaced, input.rate, false};
}

}  // namespace

// Every simulated board exists before the machine loads the driver through DriverEntry. The boards
// are then plugged and started one by one in the order given, each fully through Start before the
// next is plugged.
Family1Rig::Family1Rig(const std::vector<RigBoard>& boards) : state_(std::make_unique<State>()) {
  for (const RigBoard& board : boards) {
    sim::BoardSetup setup;
    setup.boardIndex = board.boardIndex;
    setup.hardwareVersion = board.hwVersion;
    for (const RigInput& input : board.inputs) setup.inputs.push_back(ToInput(input));
    state_->boards.push_back(test_boards::MakeSimulatedBoard(board.board, setup));
  }
  state_->machine = std::make_unique<platform::Machine>(DriverEntry);
  for (auto& board : state_->boards) {
    state_->nodes.push_back(state_->machine->Plug(*board));
    state_->machine->Start(state_->nodes.back());
  }
}

// The machine goes first, while the boards it was given by reference still exist; the node
// pointers are not used after this.
Family1Rig::~Family1Rig() { state_->machine.reset(); }

// Changes the simulated board only. The driver takes the new geometry later from its polling
// thread, so call WaitForStableInput before relying on it.
void Family1Rig::SetInput(int board, unsigned channel, const RigInput& input) {
  state_->boards[static_cast<size_t>(board)]->SetInput(channel, ToInput(input));
}

void Family1Rig::SetSettingsValue(int board, uint32_t type, const std::vector<uint8_t>& bytes) {
  platform::SetDeviceRegistryValue(state_->machine->PhysicalDeviceOf(state_->nodes[static_cast<size_t>(board)]),
                                   u"TesselSettings", type, bytes);
}

// Stores the value's bytes in memory order: on a little-endian machine 0x00000102 becomes 02 01 00
// 00, the layout of a registry DWORD.
void Family1Rig::SetSettings(int board, uint32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  SetSettingsValue(board, kRegDword, std::vector<uint8_t>(bytes, bytes + sizeof value));
}

// The array reference takes exactly four characters and the terminating null, so a literal of
// another length does not compile.
void Family1Rig::FailNextPoolAllocation(const char (&tag)[5]) { platform::FailNextPoolAllocations(PoolTag(tag), 1); }

unsigned Family1Rig::AllocatedSlots(int board, unsigned channel) const {
  const family1::Device* device = state_->Device(board);
  unsigned count = 0;
  for (ULONG allocated : device->m_VideoSlots[channel].Allocated) count += allocated != 0 ? 1 : 0;
  return count;
}

bool Family1Rig::ChannelRunning(int board, unsigned channel) const {
  return state_->Device(board)->m_bVideoRunning[channel] != 0;
}

unsigned Family1Rig::AllocatedAudioSlots(int board, unsigned audioChannel) const {
  const family1::Device* device = state_->Device(board);
  unsigned count = 0;
  // Acquire loads, because driver threads may change these flags while the test reads them; the
  // sum is a count over successive reads, not a snapshot of one moment.
  for (const ULONG& allocated : device->m_AudioSlots[audioChannel].Allocated)
    count += __atomic_load_n(&allocated, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
  return count;
}

bool Family1Rig::AudioChannelRunning(int board, unsigned audioChannel) const {
  return __atomic_load_n(&state_->Device(board)->m_bAudioRunning[audioChannel], __ATOMIC_ACQUIRE) != 0;
}

// The wanted state is read once, before the wait. Heights compare as lines per field, so a 1920 x
// 540 interlaced input waits for 540, not 1080. An input without signal cannot meet the condition,
// and rate and interlacing are not compared.
bool Family1Rig::WaitForStableInput(int board, unsigned channel) const {
  const family1::Device* device = state_->Device(board);
  const sim::InputState wanted = state_->boards[static_cast<size_t>(board)]->Input(channel);
  return test_support::WaitUntil(
      [&] {
        const family1::ChannelFormat& format = device->m_ChannelFormat[channel][0];
        return __atomic_load_n(&device->m_bNoSignal[channel], __ATOMIC_ACQUIRE) == 0 &&
               format.InputWidth == wanted.width && format.InputHeight == wanted.height;
      },
      std::chrono::seconds(20), std::chrono::milliseconds(2));
}

// Calls must come in pairs around the same set of open filters: one opened between them would be
// decremented without having been incremented.
void Family1Rig::HoldProcessingPass(int board, unsigned channel, bool inside) {
  PKSDEVICE device = state_->machine->KsDeviceOf(state_->nodes[static_cast<size_t>(board)]);
  for (PKSFILTERFACTORY factory = KsDeviceGetFirstChildFilterFactory(device); factory != nullptr;
       factory = KsFilterFactoryGetNextSiblingFilterFactory(factory)) {
    for (PKSFILTER filter = KsFilterFactoryGetFirstChildFilter(factory); filter != nullptr;
         filter = KsFilterGetNextSiblingFilter(filter)) {
      // Descriptor addresses tell the inputs apart. The check must precede the cast below, which
      // holds only for a video filter's context.
      if (filter->Descriptor != &family1::VideoFilterDescriptors[channel]) continue;
      auto* context = static_cast<family1::CVideoCaptureFilter*>(filter->Context);
      if (inside)
        InterlockedIncrement(&context->inProcess);
      else
        InterlockedDecrement(&context->inProcess);
    }
  }
}

size_t Family1Rig::PoolBlocks() const { return platform::OutstandingPool().size(); }

size_t Family1Rig::PoolBlocksTagged(const char (&tag)[5]) const {
  size_t count = 0;
  // The tag goes through the same PoolTag conversion as in FailNextPoolAllocation, so the same
  // four characters name the same blocks in both.
  for (const platform::PoolBlock& block : platform::OutstandingPool()) count += block.tag == PoolTag(tag) ? 1 : 0;
  return count;
}

}  // namespace video_test
