// The family-2 board's register file: the shared map, with a frame in four segments in four blocks, the half latch,
// the capacity capping each segment, no link configuration and a four-bit board index.
#pragma once

#include <cstdint>

#include "sim/common_registers.h"
#include "sim/family2/board_config.h"
#include "sim/family2/registers.h"

namespace sim::family2 {

class RegisterModel final : public CommonRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);

  // REG_FRAME_CAPACITY x 16 caps each segment; not written, nothing does.
  uint64_t FrameCapacityBytes() const override;
  // Segment k (0 to 2) is REG_PART_LENGTH k long.
  uint64_t PartLengthBytes(unsigned /*ch*/, unsigned part) const override {
    return static_cast<uint64_t>(PartLengthRegister(part)) * reg::kLengthUnit;
  }
  // Segment k at the start of the block at REG_VIDEO_DMA_ADDR k.
  uint64_t VideoPartAddress(unsigned /*ch*/, unsigned part, uint64_t /*frameOffset*/) const override {
    return VideoDmaAddress(part);
  }
  // Segments 1 and 3 report: REG_VIDEO_PART_STATUS bit 0 says which half landed, then REG_INT_STATUS bit 0.
  bool ReportPart(unsigned ch, unsigned part, uint32_t sequence) override;

 protected:
  uint32_t BoardIndexMask() const override { return reg::kBoardIndexMask; }
};

}  // namespace sim::family2
