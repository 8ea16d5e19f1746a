// The PCI IDs of every supported board and the board family that serves each; the simulated boards use the same rows.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pci_ids.h"

namespace dispatch {

struct HardwareIdEntry {
  USHORT VendorId;
  USHORT DeviceId;
  ULONG BoardFamily;  // 1 to 9
};

// Searched in order, first match wins; the rows of one family lie together, families ascending.
inline constexpr HardwareIdEntry kHardwareIdTable[] = {
    {pci_ids::kVendorCurrent, pci_ids::family1::kDual, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kDualB, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kQuadLineIn, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kQuadLineInB, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kQuadLineInC, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kSingle, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kSingleLineIn, 1},
    {pci_ids::kVendorCurrent, pci_ids::family1::kDualLineIn, 1},
    {pci_ids::kVendorCurrent, 0x1109, 1},
    {pci_ids::kVendorCurrent, 0x110A, 1},
    {pci_ids::kVendorCurrent, 0x110B, 1},
    {pci_ids::kVendorCurrent, 0x110C, 1},
    {pci_ids::kVendorCurrent, 0x110D, 1},
    {pci_ids::kVendorCurrent, 0x110E, 1},
    {pci_ids::kVendorCurrent, 0x110F, 1},
    {pci_ids::kVendorCurrent, 0x1201, 2},
    {pci_ids::kVendorCurrent, 0x1202, 2},
    {pci_ids::kVendorCurrent, 0x1203, 2},
    {pci_ids::kVendorCurrent, 0x1204, 2},
    {pci_ids::kVendorCurrent, 0x1205, 2},  // the family's line-in model
    {pci_ids::kVendorCurrent, 0x1301, 3},  // one input with audio
    {pci_ids::kVendorCurrent, 0x1302, 3},  // four inputs
    {pci_ids::kVendorCurrent, 0x1401, 4},
    {pci_ids::kVendorCurrent, 0x1501, 5},
    {pci_ids::kVendorCurrent, 0x1601, 6},
    {pci_ids::kVendorLegacy, pci_ids::family7::kOctaLegacy, 7},
    {pci_ids::kVendorCurrent, 0x1801, 8},
    {pci_ids::kVendorCurrent, 0x1901, 9},
    {pci_ids::kVendorCurrent, 0x1902, 9},
};
constexpr ULONG kHardwareIdCount = sizeof(kHardwareIdTable) / sizeof(kHardwareIdTable[0]);
static_assert(kHardwareIdCount == 29, "the hardware-ID table has 29 rows");

}  // namespace dispatch
