// Family-2 boards from a device ID and a setup.
#include "sim/family2/make_board2.h"

#include "sim/family2/board2.h"

namespace sim::family2 {

std::unique_ptr<CaptureBoard> MakeBoard2(uint16_t deviceId, const BoardSetup& setup) {
  BoardConfig config;
  config.deviceId = deviceId;
  config.transport = setup.transport;
  config.boardIndex = setup.boardIndex;
  if (setup.hardwareVersion) config.hwVersion = *setup.hardwareVersion;
  if (!setup.inputs.empty()) config.input = setup.inputs[0];
  return std::make_unique<Board2>(config);
}

BoardShape ShapeOfBoard2(uint16_t deviceId) { return BoardShape{2, 1, LineInsOf(deviceId)}; }

}  // namespace sim::family2
