// The PCI vendor IDs of the product line, and the device IDs that code tells apart by name.
#pragma once

#include "driver/common/kernel.h"

namespace pci_ids {

// The older-generation boards (family 7) carry their own vendor ID.
constexpr USHORT kVendorCurrent = 0x1E7B;
constexpr USHORT kVendorLegacy = 0x1E7A;

// Family 1 device IDs that the family's channel-count table names; the rest of its rows are four-input boards.
namespace family1 {
constexpr USHORT kDual = 0x1101, kDualB = 0x1102;                     // 2 inputs
constexpr USHORT kQuadLineIn = 0x1103, kQuadLineInB = 0x1104, kQuadLineInC = 0x1105;  // 4 inputs, line-in
constexpr USHORT kSingle = 0x1106;                                    // 1 input
constexpr USHORT kSingleLineIn = 0x1107;                              // 1 input, line-in
constexpr USHORT kDualLineIn = 0x1108;                                // 2 inputs, line-in
}  // namespace family1

// Family 2: one video input on every model (0x1201 to 0x1205); this one also has the line-in.
namespace family2 {
constexpr USHORT kLineIn = 0x1205;
}  // namespace family2

// Family 3: the first model has one video input with its embedded audio, the other four video inputs and no audio.
namespace family3 {
constexpr USHORT kSingleWithAudio = 0x1301;
constexpr USHORT kQuad = 0x1302;
}  // namespace family3

// Family 4: one model, two video inputs with their embedded audio.
namespace family4 {
constexpr USHORT kDual = 0x1401;
}  // namespace family4

// Family 5: one model, four video inputs with their embedded audio.
namespace family5 {
constexpr USHORT kQuad = 0x1501;
}  // namespace family5

// Family 6: one model, eight video inputs with their embedded audio.
namespace family6 {
constexpr USHORT kOcta = 0x1601;
}  // namespace family6

// Family 7: one model of the older generation, eight video inputs and no audio.
namespace family7 {
constexpr USHORT kOctaLegacy = 0x1701;
}  // namespace family7

// Family 9: the four-input and the two-input model, video only.
namespace family9 {
constexpr USHORT kQuad = 0x1901;
constexpr USHORT kDual = 0x1902;
}  // namespace family9

}  // namespace pci_ids
