// A board's bus-master path: device addresses through its four 512 MiB address windows onto the bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/kernel/pci_function.h"

namespace sim {

// Window k (0 to 3) appears at device addresses [(k + 1) << 29, (k + 2) << 29) and maps them onto the 512 MiB of bus
// addresses starting at (high[k] << 32) | (low[k] & 0xE0000000).
struct AddressWindows {
  std::array<uint32_t, 4> high{};
  std::array<uint32_t, 4> low{};
};

inline constexpr uint64_t kWindowBytes = 1ull << 29;

// The bus address of a device address, or nothing when it lies in none of the four windows.
std::optional<uint64_t> TranslateDeviceAddress(const AddressWindows& windows, uint64_t deviceAddress);

// Writes `bytes` from `data` at a device address. A range that runs from one window into the next is translated
// piece by piece, as the engine does per burst. False when any piece lies outside the windows or the bus refused it
// (the pieces before it were written).
bool DmaWriteDevice(platform::BusServices& bus, const AddressWindows& windows, uint64_t deviceAddress,
                    const uint8_t* data, size_t bytes);

}  // namespace sim
