// The family-1 channel-count table by PCI device ID (the rest of a board's configuration is plain data).
#include "sim/family1/board_config.h"

namespace sim::family1 {

ChannelCounts ChannelCountsOf(uint16_t deviceId) {
  switch (deviceId) {
    case kDual:
    case kDualB: return {2, 0};
    case kQuadLineIn:
    case kQuadLineInB:
    case kQuadLineInC: return {4, 1};
    case kSingle: return {1, 0};
    case kSingleLineIn: return {1, 1};
    case kDualLineIn: return {2, 1};
    default: return {4, 0};
  }
}

}  // namespace sim::family1
