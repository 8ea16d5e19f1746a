// The product line's boards, read from the driver's tables and the simulated boards' channel counts.
#include "tools/capture/board_catalog.h"

#include <cstdio>

#include "driver/dispatch/hardware_id_table.h"
#include "sim/family1/board_config.h"

namespace capture_tool {

std::vector<CatalogBoard> CatalogBoards() {
  std::vector<CatalogBoard> boards;
  for (const dispatch::HardwareIdEntry& row : dispatch::kHardwareIdTable)
    boards.push_back(CatalogBoard{row.VendorId, row.DeviceId, row.BoardFamily});
  return boards;
}

unsigned VideoInputsOf(uint16_t deviceId) { return sim::family1::ChannelCountsOf(deviceId).video; }

std::string HardwareIdText(uint16_t vendorId, uint16_t deviceId) {
  char text[32];
  std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X", vendorId, deviceId);
  return text;
}

}  // namespace capture_tool
