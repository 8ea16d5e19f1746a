// The register file of a board whose video channels each write a frame in two parts: one split per channel
// (REG_PART_LENGTH ch ends the first part), each part at its place in the frame from the channel's REG_VIDEO_DMA_ADDR,
// latched in REG_VIDEO_PART_STATUS ch with the frame's sequence number before the channel's REG_INT_STATUS bit is
// raised, and the frame cut at REG_FRAME_CAPACITY x 16, or at the family's largest frame where that was not written.
// A family adds the link configuration it decodes.
#pragma once

#include <cstdint>

#include "sim/common_registers.h"
#include "sim/register_map.h"

namespace sim {

class TwoPartRegisters : public CommonRegisters {
 public:
  // `largestFrameUnits` in units of 16 bytes, like REG_FRAME_CAPACITY; `boardIndexMask` the width of REG_HW_VERSION's
  // board-index field from bit 24.
  TwoPartRegisters(const RegisterFileSetup& setup, uint32_t largestFrameUnits, uint32_t boardIndexMask)
      : CommonRegisters(setup), largestFrameUnits_(largestFrameUnits), boardIndexMask_(boardIndexMask) {}

  uint64_t FrameCapacityBytes() const override;
  uint64_t PartLengthBytes(unsigned ch, unsigned /*part*/) const override {
    return static_cast<uint64_t>(PartLengthRegister(ch)) * reg::kLengthUnit;
  }
  uint64_t VideoPartAddress(unsigned ch, unsigned /*part*/, uint64_t frameOffset) const override {
    return VideoDmaAddress(ch) + frameOffset;
  }
  bool ReportPart(unsigned ch, unsigned part, uint32_t sequence) override;

 protected:
  uint32_t BoardIndexMask() const override { return boardIndexMask_; }

 private:
  const uint32_t largestFrameUnits_;
  const uint32_t boardIndexMask_;
};

}  // namespace sim
