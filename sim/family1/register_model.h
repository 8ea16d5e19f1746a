// The family-1 board's register file: the shared map, with family 1's part latching, per-channel split, frame
// capacity, link configuration and two-bit board index.
#pragma once

#include <cstdint>

#include "sim/common_registers.h"
#include "sim/family1/board_config.h"
#include "sim/family1/registers.h"

namespace sim::family1 {

class RegisterModel final : public CommonRegisters {
 public:
  RegisterModel(const BoardConfig& config, ChannelCounts counts);

  uint64_t FrameCapacityBytes() const override;
  // One split per channel: REG_PART_LENGTH ch ends the first of a frame's two parts.
  uint64_t PartLengthBytes(unsigned ch, unsigned /*part*/) const override {
    return static_cast<uint64_t>(PartLengthRegister(ch)) * reg::kLengthUnit;
  }
  // A channel's frame at its REG_VIDEO_DMA_ADDR, each part at its place in the frame.
  uint64_t VideoPartAddress(unsigned ch, unsigned /*part*/, uint64_t frameOffset) const override {
    return VideoDmaAddress(ch) + frameOffset;
  }
  // REG_VIDEO_PART_STATUS ch (first-part bit and the frame's sequence number), then the channel's REG_INT_STATUS bit.
  bool ReportPart(unsigned ch, unsigned part, uint32_t sequence) override;

 protected:
  uint32_t BoardIndexMask() const override { return reg::kBoardIndexMask; }
  uint32_t ReadLinkConfig() const override;
  void WriteLinkConfig(uint32_t value) override;

 private:
  const bool choosesTransport_;
  uint32_t linkConfig_;
};

}  // namespace sim::family1
