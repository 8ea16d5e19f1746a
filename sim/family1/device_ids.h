// The family-1 device IDs whose channel counts differ from the four-input default.
#pragma once

#include <cstdint>

namespace sim::family1 {

constexpr uint16_t kDual = 0x1101, kDualB = 0x1102;                                     // 2 inputs
constexpr uint16_t kQuadLineIn = 0x1103, kQuadLineInB = 0x1104, kQuadLineInC = 0x1105;  // 4 inputs, line-in
constexpr uint16_t kSingle = 0x1106;                                                    // 1 input
constexpr uint16_t kSingleLineIn = 0x1107;                                              // 1 input, line-in
constexpr uint16_t kDualLineIn = 0x1108;                                                // 2 inputs, line-in

}  // namespace sim::family1
