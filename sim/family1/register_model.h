// The family-1 board's register file: what each register reads and what each write does to the capture engine.
#pragma once

#include <array>
#include <cstdint>

#include "sim/dma_engine.h"
#include "sim/engines/engine_registers.h"
#include "sim/family1/board_config.h"
#include "sim/family1/registers.h"
#include "sim/fault_knobs.h"
#include "sim/pattern/packed_layouts.h"

namespace sim::family1 {

class RegisterModel final : public EngineRegisters {
 public:
  RegisterModel(const BoardConfig& config, ChannelCounts counts);

  // Whether the board decodes an offset; other offsets read 0 and drop writes.
  static bool Decodes(uint32_t offset);
  uint32_t Read(uint32_t offset) const;
  // `faults` is empty while fault injection is off.
  void Write(uint32_t offset, uint32_t value, const FaultKnobs* faults);

  // The engine's view.
  bool Running() const override { return running_; }
  uint32_t ResetCount() const override { return resetCount_; }
  bool VideoEnabled(unsigned ch) const override { return (videoEnable_ >> ch & 1) != 0; }
  bool AudioEnabled(unsigned a) const override { return (audioEnable_ >> a & 1) != 0; }
  const AddressWindows& Windows() const override { return windows_; }
  const InputState& Input(unsigned ch) const override { return inputs_[ch]; }
  void SetInput(unsigned ch, const InputState& state) override { inputs_[ch] = state; }
  pattern::Layout Layout() const override;
  uint64_t FrameCapacityBytes() const override;
  uint32_t VideoDmaAddress(unsigned ch) const override { return videoDmaAddr_[ch]; }
  // One split per channel: REG_PART_LENGTH ch ends the first of a frame's two parts.
  uint64_t PartLengthBytes(unsigned ch, unsigned /*part*/) const override {
    return static_cast<uint64_t>(partLength_[ch]) * reg::kLengthUnit;
  }
  uint32_t AudioDmaAddress(unsigned a) const override { return audioDmaAddr_[a]; }
  // REG_VIDEO_PART_STATUS ch or REG_AUDIO_HALF_STATUS a, then the channel's REG_INT_STATUS bit.
  bool ReportPart(unsigned ch, unsigned part, uint32_t sequence) override;
  bool ReportHalf(unsigned a, bool secondHalf) override;

  // DMA in flight keeps the busy bit set.
  void BeginTransfer() { ++transfersInFlight_; }
  void EndTransfer() { --transfersInFlight_; }

  // Sets status bits; true when one of them became pending (set and enabled) just now.
  bool RaiseStatus(uint32_t bits);
  void LatchPartStatus(unsigned ch, uint32_t value) { partStatus_[ch] = value; }
  bool InterruptPending() const { return (intStatus_ & intEnable_) != 0; }

  // Power lost in D3: the engine's state, and with `addressesToo` its windows, addresses and part lengths.
  void ForgetEngineState(bool addressesToo);

 private:
  void WriteControl(uint32_t value, const FaultKnobs* faults);

  const BoardConfig config_;
  const ChannelCounts counts_;
  std::array<InputState, 4> inputs_;

  bool running_ = false;
  bool drainStuck_ = false;
  unsigned transfersInFlight_ = 0;
  uint32_t resetCount_ = 0;
  uint32_t intStatus_ = 0;
  uint32_t intEnable_ = 0;
  uint32_t videoEnable_ = 0;
  uint32_t audioEnable_ = 0;
  uint32_t linkConfig_;
  uint8_t transport_;
  uint32_t frameCapacity_ = 0;
  AddressWindows windows_;
  std::array<uint32_t, 4> videoDmaAddr_{};
  std::array<uint32_t, 5> audioDmaAddr_{};
  std::array<uint32_t, 4> partStatus_{};
  std::array<uint32_t, 5> halfStatus_{};
  std::array<uint32_t, 4> partLength_{};
  std::array<uint32_t, 4> procAmp_{};
  std::array<uint32_t, 4> outputSize_{};
  std::array<uint32_t, 4> outputRate_{};
};

}  // namespace sim::family1
