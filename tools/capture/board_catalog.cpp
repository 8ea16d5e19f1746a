// The product line's boards, read from the driver's tables and the registry of simulated boards.
#include "tools/capture/board_catalog.h"

#include <cstdio>

#include "driver/dispatch/hardware_id_table.h"
#include "sim/board_catalog.h"

namespace capture_tool {

std::vector<CatalogBoard> CatalogBoards() {
  std::vector<CatalogBoard> boards;
  for (const dispatch::HardwareIdEntry& row : dispatch::kHardwareIdTable) {
    const std::optional<sim::BoardShape> shape = sim::SimulatedShape({row.VendorId, row.DeviceId});
    CatalogBoard board{row.VendorId, row.DeviceId, row.BoardFamily, std::nullopt, {}};
    if (shape) {
      const sim::InputState& input = shape->defaultInput;
      board.videoInputs = shape->videoInputs;
      board.defaultInput =
          VideoInput{input.signalPresent, input.width, input.height, input.interlaced, input.rate, input.hdcp};
    }
    boards.push_back(board);
  }
  return boards;
}

std::string HardwareIdText(uint16_t vendorId, uint16_t deviceId) {
  char text[32];
  std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X", vendorId, deviceId);
  return text;
}

}  // namespace capture_tool
