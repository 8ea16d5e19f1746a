// The product line's PCI IDs as the boards carry them: vendor and device ID of every model and its board family.
// The boards' own data, kept apart from the driver's tables; tests check that the two agree.
#pragma once

#include <cstdint>

namespace sim {

// The older-generation boards (family 7) carry their own vendor ID.
constexpr uint16_t kVendorCurrent = 0x1E7B;
constexpr uint16_t kVendorLegacy = 0x1E7A;

struct ProductModel {
  uint16_t vendorId;
  uint16_t deviceId;
  unsigned family;  // 1 to 9
};

// Every model of the product line, families ascending.
inline constexpr ProductModel kProductModels[] = {
    {kVendorCurrent, 0x1101, 1}, {kVendorCurrent, 0x1102, 1}, {kVendorCurrent, 0x1103, 1},
    {kVendorCurrent, 0x1104, 1}, {kVendorCurrent, 0x1105, 1}, {kVendorCurrent, 0x1106, 1},
    {kVendorCurrent, 0x1107, 1}, {kVendorCurrent, 0x1108, 1}, {kVendorCurrent, 0x1109, 1},
    {kVendorCurrent, 0x110A, 1}, {kVendorCurrent, 0x110B, 1}, {kVendorCurrent, 0x110C, 1},
    {kVendorCurrent, 0x110D, 1}, {kVendorCurrent, 0x110E, 1}, {kVendorCurrent, 0x110F, 1},
    {kVendorCurrent, 0x1201, 2}, {kVendorCurrent, 0x1202, 2}, {kVendorCurrent, 0x1203, 2},
    {kVendorCurrent, 0x1204, 2}, {kVendorCurrent, 0x1205, 2}, {kVendorCurrent, 0x1301, 3},
    {kVendorCurrent, 0x1302, 3}, {kVendorCurrent, 0x1401, 4}, {kVendorCurrent, 0x1501, 5},
    {kVendorCurrent, 0x1601, 6}, {kVendorLegacy, 0x1701, 7},  {kVendorCurrent, 0x1801, 8},
    {kVendorCurrent, 0x1901, 9}, {kVendorCurrent, 0x1902, 9},
};

}  // namespace sim
