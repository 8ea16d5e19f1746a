// The family-3 board's register file: the shared map, with a frame in two parts per channel latched with its
// sequence number, the capacity capping the frame, no link configuration and a two-bit board index.
#pragma once

#include <cstdint>

#include "sim/common_registers.h"
#include "sim/family3/board_config.h"
#include "sim/family3/registers.h"

namespace sim::family3 {

class RegisterModel final : public CommonRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);

  // REG_FRAME_CAPACITY x 16; not written, one 1024 x 768 YUY2 frame.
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
  // The family has no link configuration: the register reads 0 and drops writes.
  uint32_t ReadLinkConfig() const override { return 0; }
  void WriteLinkConfig(uint32_t /*value*/) override {}
};

}  // namespace sim::family3
