// The machine the application-side suites and the reliability scenarios run on: the ostrel driver loaded in the
// emulated machine, and simulated boards, chosen by hardware ID, that tests plug, start, stop, remove, pull out and
// power down, whose inputs and settings they change, and whose device state and pool they read.
// Plain types only: the suites act as applications (native wchar_t) and include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/board_rows.h"
#include "tests/support/input_rate.h"

namespace test_rig {

constexpr uint32_t kDefaultInputRate = test_support::InputRate(60);

struct RigInput {
  bool signal = true;
  uint32_t width = 1920;
  uint32_t height = 1080;  // lines per field when interlaced
  bool interlaced = false;
  uint32_t rate = kDefaultInputRate;  // pictures per second
};

struct RigBoard {
  test_boards::BoardId board;              // the hardware ID: it fixes the board's inputs
  uint8_t boardIndex = 0;                  // the board's number among boards of its kind
  std::vector<RigInput> inputs;            // per video input, from input 0
  std::optional<RigInput> otherInputs;     // every input past `inputs`; the board's default when not set
  std::optional<uint8_t> hardwareVersion;  // the board's own when not set
  uint8_t transport = 0;                   // 0 YUY2, 1 12-bit packed, 2 10-bit packed (boards that report one)
};

// Device power states as Windows numbers them.
constexpr int kD0 = 1;
constexpr int kD3 = 4;

// Registry value types, as Windows numbers them.
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegQword = 11;

class CaptureRig {
 public:
  // Loads the driver, with no board yet.
  CaptureRig();
  // Loads the driver and plugs and starts `boards`, numbered from 0 in order.
  explicit CaptureRig(const std::vector<RigBoard>& boards);
  // Removes what is still present; pool, handles, threads or DMA left behind stop the run (the checking kernel).
  ~CaptureRig();
  CaptureRig(const CaptureRig&) = delete;
  CaptureRig& operator=(const CaptureRig&) = delete;

  // Plug and play, in the order the PnP manager sends it.
  // A new board in a new slot, with AddDevice run; returns its number.
  int Plug(const RigBoard& board);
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
  // From now on the board sends no frame of the video input: neither written nor signalled, the input still shown.
  void SilenceFrames(int board, unsigned channel);
  // The board neither writes nor signals the first part of the input's next `count` frames: each later part comes
  // alone (boards that deliver a frame in parts). 0 ends it.
  void DropFirstParts(int board, unsigned channel, uint32_t count);
  // From now on the board forgets its engine state, address windows and DMA addresses in D3.
  void ForgetStateInD3(int board);

  // Inputs and settings.
  void SetInput(int board, unsigned channel, const RigInput& input);
  // The board's "TesselSettings" value as an installer or Tessel would store it: any registry type and bytes.
  void SetSettingsValue(int board, uint32_t type, const std::vector<uint8_t>& bytes);
  void SetSettings(int board, uint32_t value);
  // Waits (generously) until the driver has taken the input's current signal and geometry.
  bool WaitForStableInput(int board, unsigned channel) const;

  // The driver's own state of a started board, read where its family keeps it.
  // Client slots of the video channel that pins own now, and whether the channel captures.
  unsigned AllocatedSlots(int board, unsigned channel) const;
  bool ChannelRunning(int board, unsigned channel) const;
  // Captured frames of the channel waiting in client slots for their readers.
  unsigned HeldFrames(int board, unsigned channel) const;
  // The same for an audio channel (the inputs' audio, then the line-ins): slots its filters hold, its enable state.
  unsigned AllocatedAudioSlots(int board, unsigned audioChannel) const;
  bool AudioChannelRunning(int board, unsigned audioChannel) const;
  // Makes every open video filter of the input count one processing pass more (`inside`) or less, as a pass that
  // does not leave would: a pin's Stop then waits for it in vain.
  void HoldProcessingPass(int board, unsigned channel, bool inside);

  // Pool: the next allocation with `tag` (four characters as pool tools show them; "" fails the next allocation of
  // any tag) fails; blocks the machine holds now, and of them those with `tag` ("": the untagged ones).
  void FailNextPoolAllocation(const char (&tag)[5]);
  size_t PoolBlocks() const;
  size_t PoolBlocksTagged(const char (&tag)[5]) const;

  // The device instance of the board's current device stack (SP_DEVINFO_DATA.DevInst of its interfaces).
  uint32_t DevInst(int board) const;
  // Common buffers of the board's current device still allocated.
  size_t LiveDmaBuffers(int board) const;
  // DMA writes the board made after it vanished, and its transfers the bus refused.
  uint64_t DmaWritesAfterRemoval(int board) const;
  uint64_t DmaErrors(int board) const;
  // Bus-master transfers refused because they fell outside live common buffers, since the machine started.
  uint64_t StrayDmaTransfers() const;
  // Lines of the debug log that contain `text`.
  size_t LogLines(const std::string& text) const;
  // The hot-plug lines of the debug log that contain `text`; the event each names ("query-remove", ...) in order;
  // and all of them, for messages.
  size_t HotplugLines(const std::string& text) const;
  std::vector<std::string> HotplugEvents() const;
  std::string HotplugLog() const;
  void ClearLog();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace test_rig
