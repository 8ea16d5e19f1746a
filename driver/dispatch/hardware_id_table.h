// The PCI IDs of every supported board and the board family that serves each; the simulated boards use the same rows.
#pragma once

#include "driver/common/kernel.h"

namespace dispatch {

struct HardwareIdEntry {
  USHORT VendorId;
  USHORT DeviceId;
  ULONG BoardFamily;  // 1 to 9
};

// Vendor IDs of the product line: the older-generation boards (family 7) carry their own.
constexpr USHORT kVendorCurrent = 0x1E7B;
constexpr USHORT kVendorLegacy = 0x1E7A;

// Family 1 device IDs that the family's channel-count table names; the rest of its rows are four-input boards.
namespace family1_ids {
constexpr USHORT kDual = 0x1101, kDualB = 0x1102;                     // 2 inputs
constexpr USHORT kQuadLineIn = 0x1103, kQuadLineInB = 0x1104, kQuadLineInC = 0x1105;  // 4 inputs, line-in
constexpr USHORT kSingle = 0x1106;                                    // 1 input
constexpr USHORT kSingleLineIn = 0x1107;                              // 1 input, line-in
constexpr USHORT kDualLineIn = 0x1108;                                // 2 inputs, line-in
}  // namespace family1_ids

// Searched in order, first match wins; the rows of one family lie together, families ascending.
inline constexpr HardwareIdEntry kHardwareIdTable[] = {
    {kVendorCurrent, family1_ids::kDual, 1},
    {kVendorCurrent, family1_ids::kDualB, 1},
    {kVendorCurrent, family1_ids::kQuadLineIn, 1},
    {kVendorCurrent, family1_ids::kQuadLineInB, 1},
    {kVendorCurrent, family1_ids::kQuadLineInC, 1},
    {kVendorCurrent, family1_ids::kSingle, 1},
    {kVendorCurrent, family1_ids::kSingleLineIn, 1},
    {kVendorCurrent, family1_ids::kDualLineIn, 1},
    {kVendorCurrent, 0x1109, 1},
    {kVendorCurrent, 0x110A, 1},
    {kVendorCurrent, 0x110B, 1},
    {kVendorCurrent, 0x110C, 1},
    {kVendorCurrent, 0x110D, 1},
    {kVendorCurrent, 0x110E, 1},
    {kVendorCurrent, 0x110F, 1},
    {kVendorCurrent, 0x1201, 2},
    {kVendorCurrent, 0x1202, 2},
    {kVendorCurrent, 0x1203, 2},
    {kVendorCurrent, 0x1204, 2},
    {kVendorCurrent, 0x1205, 2},  // the family's line-in model
    {kVendorCurrent, 0x1301, 3},  // one input with audio
    {kVendorCurrent, 0x1302, 3},  // four inputs
    {kVendorCurrent, 0x1401, 4},
    {kVendorCurrent, 0x1501, 5},
    {kVendorCurrent, 0x1601, 6},
    {kVendorLegacy, 0x1701, 7},
    {kVendorCurrent, 0x1801, 8},
    {kVendorCurrent, 0x1901, 9},
    {kVendorCurrent, 0x1902, 9},
};
constexpr ULONG kHardwareIdCount = sizeof(kHardwareIdTable) / sizeof(kHardwareIdTable[0]);
static_assert(kHardwareIdCount == 29, "the hardware-ID table has 29 rows");

}  // namespace dispatch
