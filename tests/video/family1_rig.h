// A machine with the ostrel driver and simulated family-1 boards, for tests that act as applications.
// Plain types only: application-side tests (native wchar_t) include it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/board_rows.h"

namespace video_test {

// Under ThreadSanitizer every copy is many times slower, and a work item that cannot copy a part before the next one
// lands drops the frame by design: inputs there run at a low rate so that frames still arrive.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kDefaultInputRate = 6;
#else
constexpr uint32_t kDefaultInputRate = 60;
#endif

struct RigInput {
  bool signal = true;
  uint32_t width = 1920;
  uint32_t height = 1080;  // lines per field when interlaced
  bool interlaced = false;
  uint32_t rate = kDefaultInputRate;  // pictures per second
};

struct RigBoard {
  test_boards::BoardId board;  // a family-1 board's hardware ID: it fixes the board's inputs
  uint8_t boardIndex = 0;
  std::vector<RigInput> inputs;  // per video input, from input 0; the others keep the board's default
  uint8_t hwVersion = 123;       // REG_HW_VERSION: boards above 122 apply the picture controls themselves
};

class Family1Rig {
 public:
  // Loads the driver and plugs and starts the boards.
  explicit Family1Rig(const std::vector<RigBoard>& boards);
  // Removes the boards; pool, handles or threads left behind stop the run.
  ~Family1Rig();
  Family1Rig(const Family1Rig&) = delete;
  Family1Rig& operator=(const Family1Rig&) = delete;

  void SetInput(int board, unsigned channel, const RigInput& input);
  // The board's "TesselSettings" value as an installer or Tessel would store it: any registry type and bytes.
  void SetSettingsValue(int board, uint32_t type, const std::vector<uint8_t>& bytes);
  void SetSettings(int board, uint32_t value);

  // The next allocation from pool with `tag` (four characters as pool tools show them) fails.
  void FailNextPoolAllocation(const char (&tag)[5]);

  // Client slots of the channel that a pin owns now.
  unsigned AllocatedSlots(int board, unsigned channel) const;
  bool ChannelRunning(int board, unsigned channel) const;
  // The same for an audio channel (4: the line-in): slots its filters hold, and its enable state.
  unsigned AllocatedAudioSlots(int board, unsigned audioChannel) const;
  bool AudioChannelRunning(int board, unsigned audioChannel) const;
  // Waits (generously) until the polling thread has taken the input's current geometry.
  bool WaitForStableInput(int board, unsigned channel) const;

  // Makes every open video filter of the input count one processing pass more (`inside`) or less, as a pass that
  // does not leave would: a pin's Stop then waits for it in vain.
  void HoldProcessingPass(int board, unsigned channel, bool inside);
  // Pool the machine holds now: blocks, and of them those with `tag` (four characters as pool tools show them).
  size_t PoolBlocks() const;
  size_t PoolBlocksTagged(const char (&tag)[5]) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Registry value types, as Windows numbers them.
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegQword = 11;

}  // namespace video_test
