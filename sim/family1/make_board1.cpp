// Family-1 boards from a device ID and a setup.
#include "sim/family1/make_board1.h"

#include "sim/family1/board1.h"

namespace sim::family1 {

std::unique_ptr<CaptureBoard> MakeBoard1(uint16_t deviceId, const BoardSetup& setup) {
  BoardConfig config;
  config.deviceId = deviceId;
  config.transport = setup.transport;
  config.boardIndex = setup.boardIndex;
  if (setup.hardwareVersion) config.hwVersion = *setup.hardwareVersion;
  for (size_t ch = 0; ch < setup.inputs.size() && ch < config.inputs.size(); ++ch) config.inputs[ch] = setup.inputs[ch];
  return std::make_unique<Board1>(config);
}

BoardShape ShapeOfBoard1(uint16_t deviceId) {
  const ChannelCounts counts = ChannelCountsOf(deviceId);
  return BoardShape{1, counts.video, counts.lineIn};
}

}  // namespace sim::family1
