// The shell every simulated register board shares: a register file in a PCI slot driving the shared capture engine,
// with its lock, bus lease, clock thread, interrupt line, power, loss, register trace and fault knobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/board_counters.h"
#include "sim/capture_board.h"
#include "sim/common_registers.h"
#include "sim/engines/capture_engine.h"
#include "sim/engines/engine_plan.h"
#include "sim/engines/job_writer.h"
#include "sim/fault_knobs.h"
#include "sim/frame_clock.h"
#include "sim/input_state.h"
#include "sim/interrupt_line.h"

namespace sim {

// One register access of the driver, in the order the board saw them.
struct RegisterAccess {
  bool write;
  uint32_t offset;
  uint32_t value;     // written, or returned (0xFFFFFFFF when the board did not answer)
  int64_t time100ns;  // the machine's clock at the access
  bool answered;      // false: the board was gone or not in D0, so the access did not reach it
  bool operator==(const RegisterAccess&) const = default;
};

// The register handlers may be called from any thread, concurrently with the board's clock thread (started when the
// board is connected to a bus, stopped when it is disconnected). The interrupt line is driven without the board's
// lock held, so the bus may run the interrupt service routine inside SetInterruptLine.
class RegisterBoard : public CaptureBoard {
 public:
  // `registers` is the family's register file; `plan` how the engine cuts and times what it moves.
  RegisterBoard(PciIdentity identity, const EnginePlan& plan, std::unique_ptr<CommonRegisters> registers);
  ~RegisterBoard() override;

  // PciFunction.
  void Connect(platform::BusServices* bus) override;
  uint32_t ReadRegister(uint32_t offset) override;
  void WriteRegister(uint32_t offset, uint32_t value) override;
  void PowerStateChanged(int deviceState) override;

  // CaptureBoard.
  unsigned VideoInputs() const override { return plan_.video.channels; }
  InputState Input(unsigned channel) const override;
  void SetInput(unsigned channel, const InputState& state) override;
  FaultKnobs Faults() const override;
  void ChangeFaults(const std::function<void(FaultKnobs&)>& change) override;
  void Vanish() override;
  uint64_t DmaErrors() const override { return Counters().dmaErrors; }
  uint64_t DmaWritesAfterRemoval() const override { return Counters().dmaWritesAfterRemoval; }

  // Sets status bits as the engine would, for tests of status the engine does not raise by itself.
  void RaiseStatus(uint32_t bits);

  // A register's value as the model holds it, whatever the power state or presence, without tracing.
  uint32_t PeekRegister(uint32_t offset) const;

  // The register trace: off at first; TakeTrace returns the accesses since the last call and forgets them.
  void TraceRegisters(bool on);
  std::vector<RegisterAccess> TakeTrace();

  BoardCounters Counters() const;
  // The level the board last gave its interrupt line.
  bool InterruptLineAsserted() const { return line_.Asserted(); }

 protected:
  // Sets REG_VIDEO_PART_STATUS ch as the family latches it.
  void LatchPartStatusValue(unsigned channel, uint32_t value);

 private:
  static constexpr int kD0 = 1;

  int64_t RunDueWork(int64_t now);
  // After an answered read of REG_INPUT_STATUS: the inputs whose VideoFaults::changeOnStatusRead runs change.
  void ChangeInputsOnStatusReadLocked();
  bool AnswersLocked() const { return present_ && powerState_ == kD0; }
  FaultKnobs* ActiveFaultsLocked() { return faults_.active ? &faults_ : nullptr; }
  void ReconcileLocked();
  void WantLineLocked(bool newEvent);
  void TraceLocked(bool write, uint32_t offset, uint32_t value, bool answered);
  // A lease keeps the bus from being disconnected while it is used without the board's lock.
  platform::BusServices* LeaseBusLocked();
  void ReturnBusLocked();
  void DriveLine();

  const EnginePlan plan_;
  mutable std::mutex mutex_;
  std::condition_variable busReturned_;
  platform::BusServices* bus_ = nullptr;
  bool plugged_ = false;
  unsigned busLeases_ = 0;
  bool present_ = true;
  int powerState_ = kD0;
  const std::unique_ptr<CommonRegisters> model_;
  CaptureEngine engine_;
  FaultKnobs faults_;
  BoardCounters counters_;  // the board's own counts; the engine keeps the channels'
  bool tracing_ = false;
  std::vector<RegisterAccess> trace_;
  InterruptLine line_;
  JobWriter writer_;  // the clock thread's alone
  FrameClock clock_;
};

}  // namespace sim
