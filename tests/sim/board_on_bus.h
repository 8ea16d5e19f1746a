// A family-1 board on a fake bus with its four DMA blocks in host memory, programmed the way a driver programs them.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/family1/board1.h"
#include "tests/sim/fake_bus.h"

namespace sim_test {

// Block k: 0x500000 bytes, in window k, away from the start of its 512 MiB range so that the window base and the
// offset both matter. Audio area k: the block's last 0xA000 bytes; the line-in area: block 0's last 0x5000 bytes.
inline constexpr uint64_t kBlockBytes = 0x500000;
inline constexpr uint64_t kAudioAreaOffset = kBlockBytes - 0xA000;
inline constexpr uint64_t kLineInAreaOffset = kBlockBytes - 0x5000;
constexpr uint64_t BlockBusAddress(unsigned k) { return 0x100000000ull + k * 0x20000000ull + 0x01230000ull; }
// The device address of bus address `bus` inside block k, through window k.
constexpr uint32_t DeviceAddress(unsigned k, uint64_t bus) { return ((k + 1) << 29) + (bus & 0x1FFFFFFF); }

// Programs `board` as the families' drivers do: the engine stopped, then for each block k its window, channel k's
// video address and part length `partLengthUnits(k)` (in 16-byte units), and audio channel k's address.
void ProgramBlocks(sim::Board& board, const std::function<uint32_t(unsigned)>& partLengthUnits);
// Every interrupt enabled, the engine reset and run.
void EnableAndRun(sim::Board& board);

// Small, fast inputs: 320 x 240 at 100 pictures a second.
sim::family1::BoardConfig SmallBoard(uint16_t deviceId = sim::family1::kQuadLineIn);

class BoardOnBus {
 public:
  explicit BoardOnBus(const sim::family1::BoardConfig& config = SmallBoard());
  ~BoardOnBus();

  // Windows, video and audio addresses, the line-in's, and `partLength` (in 16-byte units) for every channel; then
  // every interrupt enabled, the reset and run.
  void ProgramAndRun(uint32_t partLength);
  void Write(uint32_t offset, uint32_t value) { board.WriteRegister(offset, value); }
  uint32_t Read(uint32_t offset) { return board.ReadRegister(offset); }
  void SetBits(uint32_t offset, uint32_t bits) { Write(offset, Read(offset) | bits); }
  void ClearBits(uint32_t offset, uint32_t bits) { Write(offset, Read(offset) & ~bits); }
  // Reads the control register until its busy bit clears, as a driver draining the engine does; false when it
  // stayed set for a generous limit.
  bool WaitUntilIdle();

  FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family1::Board1 board;
};

}  // namespace sim_test
