// The machine side of the reliability scenarios: the driver loaded in the emulated machine and family-1 boards
// that tests plug, start, stop, remove, pull out and power down. Plain types only: the scenarios act as
// applications (native wchar_t) and include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/board_rows.h"
#include "tests/video/family1_rig.h"

namespace reliability {

// Under ThreadSanitizer every copy is many times slower: the boards' inputs there are small as well as slow, so
// that every stream of a board still gets whole frames while the machine runs the other tests.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kInputWidth = 640;
constexpr uint32_t kInputHeight = 480;
#else
constexpr uint32_t kInputWidth = 1920;
constexpr uint32_t kInputHeight = 1080;
#endif

struct PluggedBoard {
  test_boards::BoardId board;  // a family-1 board's hardware ID: it fixes the board's inputs
  uint8_t boardIndex = 0;
  uint32_t width = kInputWidth;  // every input of the board
  uint32_t height = kInputHeight;
  uint32_t rate = video_test::kDefaultInputRate;  // pictures per second
};

// Device power states as Windows numbers them.
constexpr int kD0 = 1;
constexpr int kD3 = 4;

class ReliabilityRig {
 public:
  // Loads the driver. Destroying the rig removes what is still present; pool, handles, threads or DMA left behind
  // stop the run (the checking kernel).
  ReliabilityRig();
  ~ReliabilityRig();
  ReliabilityRig(const ReliabilityRig&) = delete;
  ReliabilityRig& operator=(const ReliabilityRig&) = delete;

  // A new board in a new slot, with AddDevice run; returns its number.
  int Plug(const PluggedBoard& board);
  // A removed board is taken out and goes back into a new slot, as a board re-inserted into a hot-plug enclosure
  // (AddDevice runs).
  void Replug(int board);
  bool Start(int board);
  bool Stop(int board);  // query-stop, then stop
  bool QueryRemove(int board);
  // IRP_MN_REMOVE_DEVICE. The board stays in its slot (a pulled-out board keeps writing) until Replug.
  void Remove(int board);
  // The board vanishes from the bus (reads all ones) while its engine keeps writing DMA, then surprise removal.
  void PullOut(int board);
  void SetPower(int board, int deviceState);
  // From now on the board forgets its engine state, address windows and DMA addresses in D3.
  void ForgetStateInD3(int board);

  // The device instance of the board's current device stack (SP_DEVINFO_DATA.DevInst of its interfaces).
  uint32_t DevInst(int board) const;
  // Common buffers of the board's current device still allocated.
  size_t LiveDmaBuffers(int board) const;
  // DMA writes the board made after it vanished, and its transfers the bus refused.
  uint64_t DmaWritesAfterRemoval(int board) const;
  uint64_t DmaErrors(int board) const;
  // Bus-master transfers refused because they fell outside live common buffers, since the machine started.
  uint64_t StrayDmaTransfers() const;
  // The hot-plug lines of the debug log that contain `text`, and all of them, for messages.
  size_t HotplugLines(const std::string& text) const;
  std::string HotplugLog() const;
  void ClearLog();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace reliability
