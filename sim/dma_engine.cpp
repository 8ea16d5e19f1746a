// A board's bus-master path through its address windows.
#include "sim/dma_engine.h"

#include <algorithm>

namespace sim {

std::optional<uint64_t> TranslateDeviceAddress(const AddressWindows& windows, uint64_t deviceAddress) {
  const uint64_t slot = deviceAddress >> 29;
  if (slot < 1 || slot > windows.high.size()) return std::nullopt;
  const size_t k = slot - 1;
  const uint64_t base = static_cast<uint64_t>(windows.high[k]) << 32 | (windows.low[k] & 0xE0000000u);
  return base + (deviceAddress & (kWindowBytes - 1));
}

bool DmaWriteDevice(platform::BusServices& bus, const AddressWindows& windows, uint64_t deviceAddress,
                    const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    const std::optional<uint64_t> busAddress = TranslateDeviceAddress(windows, deviceAddress);
    if (!busAddress) return false;
    const uint64_t windowEnd = (deviceAddress | (kWindowBytes - 1)) + 1;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(bytes, windowEnd - deviceAddress));
    if (!bus.DmaWrite(*busAddress, data, piece)) return false;
    deviceAddress += piece;
    data += piece;
    bytes -= piece;
  }
  return true;
}

}  // namespace sim
