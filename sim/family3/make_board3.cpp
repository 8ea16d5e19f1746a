// Family-3 boards from a device ID and a setup.
#include "sim/family3/make_board3.h"

#include "sim/family3/board3.h"

namespace sim::family3 {

std::unique_ptr<CaptureBoard> MakeBoard3(uint16_t deviceId, const BoardSetup& setup) {
  BoardConfig config;
  config.deviceId = deviceId;
  config.transport = setup.transport;
  config.boardIndex = setup.boardIndex;
  if (setup.hardwareVersion) config.hwVersion = *setup.hardwareVersion;
  for (size_t ch = 0; ch < setup.inputs.size() && ch < config.inputs.size(); ++ch) config.inputs[ch] = setup.inputs[ch];
  return std::make_unique<Board3>(config);
}

BoardShape ShapeOfBoard3(uint16_t deviceId) { return BoardShape{3, ChannelCountsOf(deviceId).video, 0}; }

}  // namespace sim::family3
