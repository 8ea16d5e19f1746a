// The register file every simulated board family shares: the common map's registers and what their writes do to
// the capture engine, with hooks for what a family decodes its own way.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/dma_engine.h"
#include "sim/engines/engine_registers.h"
#include "sim/fault_knobs.h"
#include "sim/input_state.h"
#include "sim/pattern/packed_layouts.h"
#include "sim/register_map.h"

namespace sim {

// How many entries of each per-channel bank of the map a board decodes; registers past them read 0 and drop writes,
// and the enable registers keep as many bits. Video banks: REG_VIDEO_DMA_ADDR, REG_VIDEO_PART_STATUS,
// REG_PART_LENGTH, REG_INPUT_SIZE, REG_PROCAMP, REG_INPUT_RATE, REG_OUTPUT_SIZE, REG_OUTPUT_RATE and REG_VIDEO_ENABLE;
// audio banks: REG_AUDIO_DMA_ADDR, REG_AUDIO_HALF_STATUS and REG_AUDIO_ENABLE.
struct ChannelBanks {
  unsigned video = 4;
  unsigned audio = 5;
};
// Four channels' banks, with the line-in at audio index 4 (families 1 to 5, whatever their input count).
inline constexpr ChannelBanks kFourChannelBanks{4, 5};
// Eight channels' banks, audio index a the embedded audio of input a.
inline constexpr ChannelBanks kEightChannelBanks{reg::kMaxChannels, reg::kMaxChannels};

// What a board's register file starts with at power-on.
struct RegisterFileSetup {
  unsigned videoInputs = 0;  // 1 to banks.video
  ChannelBanks banks = kFourChannelBanks;
  uint8_t hwVersion = 0;     // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;       // bits 16-23
  uint8_t boardIndex = 0;    // from bit 24, as wide as the family's field
  uint8_t transport = 0;     // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  bool link5GTs = true;
  unsigned linkLanes = 4;    // 1, 2, 4 or 8
  uint32_t versionV = 0;
  uint32_t procAmpAtPowerOn = 0;
  std::array<InputState, reg::kMaxChannels> inputs{};
};

// The power-on state from a family's board configuration, whose fields of these names every family's has; the
// family gives its input count, its inputs (from input 0; the rest keep their defaults) and its banks.
template <typename BoardConfig, size_t kInputs>
RegisterFileSetup RegisterFileSetupOf(const BoardConfig& config, unsigned videoInputs,
                                      const std::array<InputState, kInputs>& inputs,
                                      ChannelBanks banks = kFourChannelBanks) {
  static_assert(kInputs <= reg::kMaxChannels);
  RegisterFileSetup setup{.videoInputs = videoInputs,
                          .banks = banks,
                          .hwVersion = config.hwVersion,
                          .hwMinor = config.hwMinor,
                          .boardIndex = config.boardIndex,
                          .transport = config.transport,
                          .link5GTs = config.link5GTs,
                          .linkLanes = config.linkLanes,
                          .versionV = config.versionV,
                          .procAmpAtPowerOn = config.procAmpAtPowerOn};
  std::copy(inputs.begin(), inputs.end(), setup.inputs.begin());
  return setup;
}

// Families implement the engine's per-part view (ReportPart, PartLengthBytes, FrameCapacityBytes) and the hooks
// below over the registers this class keeps.
class CommonRegisters : public EngineRegisters {
 public:
  explicit CommonRegisters(const RegisterFileSetup& setup);
  virtual ~CommonRegisters() = default;

  // Whether the board decodes an offset; other offsets read 0 and drop writes.
  bool Decodes(uint32_t offset) const;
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
  // REG_VIDEO_DMA_ADDR i as written.
  uint32_t VideoDmaAddress(unsigned i) const { return videoDmaAddr_[i]; }
  uint32_t AudioDmaAddress(unsigned a) const override { return audioDmaAddr_[a]; }
  // REG_AUDIO_HALF_STATUS a, then the channel's REG_INT_STATUS bit.
  bool ReportHalf(unsigned a, bool secondHalf) override;

  // DMA in flight keeps the busy bit set.
  void BeginTransfer() { ++transfersInFlight_; }
  void EndTransfer() { --transfersInFlight_; }

  // Sets status bits; true when one of them became pending (set and enabled) just now.
  bool RaiseStatus(uint32_t bits);
  // REG_VIDEO_PART_STATUS ch as the family latches it.
  void LatchPartStatus(unsigned ch, uint32_t value) { partStatus_[ch] = value; }
  bool InterruptPending() const { return (intStatus_ & intEnable_) != 0; }

  // Writes of REG_OUTPUT_SIZE ch and REG_OUTPUT_RATE ch the board took.
  uint64_t OutputSizeWrites(unsigned ch) const { return outputSizeWrites_[ch]; }
  uint64_t OutputRateWrites(unsigned ch) const { return outputRateWrites_[ch]; }

  // Power lost in D3: the engine's state, and with `addressesToo` its windows, addresses and part lengths.
  void ForgetEngineState(bool addressesToo);

 protected:
  // REG_HW_VERSION's board-index field from bit 24, as wide as the family decodes it.
  virtual uint32_t BoardIndexMask() const = 0;
  // REG_LINK_CONFIG as the family decodes it; a family without one (every family but 1) keeps the default: the
  // register reads 0 and drops writes.
  virtual uint32_t ReadLinkConfig() const { return 0; }
  virtual void WriteLinkConfig(uint32_t /*value*/) {}

  // REG_PART_LENGTH i and REG_FRAME_CAPACITY as written, in units of 16 bytes.
  uint32_t PartLengthRegister(unsigned i) const { return partLength_[i]; }
  uint32_t FrameCapacityRegister() const { return frameCapacity_; }
  void ChooseTransport(uint8_t transport) { transport_ = transport; }

 private:
  void WriteControl(uint32_t value, const FaultKnobs* faults);

  const RegisterFileSetup setup_;
  std::array<InputState, reg::kMaxChannels> inputs_;

  bool running_ = false;
  bool drainStuck_ = false;
  unsigned transfersInFlight_ = 0;
  uint32_t resetCount_ = 0;
  uint32_t intStatus_ = 0;
  uint32_t intEnable_ = 0;
  uint32_t videoEnable_ = 0;
  uint32_t audioEnable_ = 0;
  uint8_t transport_;
  uint32_t frameCapacity_ = 0;
  AddressWindows windows_;
  // By channel (audio: by index); entries past the board's banks stay 0.
  std::array<uint32_t, reg::kMaxChannels> videoDmaAddr_{};
  std::array<uint32_t, reg::kMaxChannels> audioDmaAddr_{};
  std::array<uint32_t, reg::kMaxChannels> partStatus_{};
  std::array<uint32_t, reg::kMaxChannels> halfStatus_{};
  std::array<uint32_t, reg::kMaxChannels> partLength_{};
  std::array<uint32_t, reg::kMaxChannels> procAmp_{};
  std::array<uint32_t, reg::kMaxChannels> outputSize_{};
  std::array<uint32_t, reg::kMaxChannels> outputRate_{};
  std::array<uint64_t, reg::kMaxChannels> outputSizeWrites_{};
  std::array<uint64_t, reg::kMaxChannels> outputRateWrites_{};
};

}  // namespace sim
