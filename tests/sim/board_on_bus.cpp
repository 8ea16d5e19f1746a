// A family-1 board on a fake bus with its DMA blocks programmed.
#include "tests/sim/board_on_bus.h"

#include <chrono>
#include <thread>

#include "sim/family1/registers.h"
#include "tests/support/wait_until.h"

namespace sim_test {

// The shared map: the registers every family programs alike, and family 1's own.
namespace reg = sim::family1::reg;

sim::family1::BoardConfig SmallBoard(uint16_t deviceId) {
  sim::family1::BoardConfig config;
  config.deviceId = deviceId;
  for (sim::InputState& input : config.inputs) {
    input.width = 320;
    input.height = 240;
    input.rate = 100;
  }
  return config;
}

BoardOnBus::BoardOnBus(const sim::family1::BoardConfig& config) : board(config) {
  for (unsigned k = 0; k < 4; ++k) bus.AddMemory(BlockBusAddress(k), kBlockBytes);
  board.Connect(&bus);
}

BoardOnBus::~BoardOnBus() {
  bus.ReleaseTransfers();  // a test that failed while holding them must not leave the board's thread waiting
  board.Connect(nullptr);
}

bool BoardOnBus::WaitUntilIdle() {
  return test_support::WaitUntil([&] { return (Read(reg::kControl) & reg::kControlDmaBusy) == 0; },
                                 std::chrono::seconds(60));
}

void ProgramBlocks(sim::Board& board, const std::function<uint32_t(unsigned)>& partLengthUnits) {
  board.WriteRegister(reg::kControl, 0);
  for (unsigned k = 0; k < 4; ++k) {
    const uint64_t block = BlockBusAddress(k);
    board.WriteRegister(reg::WindowHigh(k), static_cast<uint32_t>(block >> 32));
    board.WriteRegister(reg::WindowLow(k), static_cast<uint32_t>(block) & 0xE0000000u);
    board.WriteRegister(reg::VideoDmaAddr(k), DeviceAddress(k, block));
    board.WriteRegister(reg::PartLength(k), partLengthUnits(k));
    board.WriteRegister(reg::AudioDmaAddr(k), DeviceAddress(k, block + kAudioAreaOffset));
  }
}

void EnableAndRun(sim::Board& board) {
  board.WriteRegister(reg::kIntEnable, 0x3FFFF);
  board.WriteRegister(reg::kControl, reg::kControlReset);
  board.WriteRegister(reg::kControl, 0x80FFFFFF);
  board.WriteRegister(reg::kControl, 0x13);
}

void BoardOnBus::ProgramAndRun(uint32_t partLength) {
  ProgramBlocks(board, [=](unsigned) { return partLength; });
  Write(reg::AudioDmaAddr(reg::kLineIn), DeviceAddress(0, BlockBusAddress(0) + kLineInAreaOffset));
  EnableAndRun(board);
}

}  // namespace sim_test
