// A family's board made from a device ID and a setup, for a family whose board configuration has a field per setup
// field and an array of inputs: the registry's rows of those families make their boards through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim {

template <typename Board, typename BoardConfig>
std::unique_ptr<CaptureBoard> MakeBoardOf(uint16_t deviceId, const BoardSetup& setup) {
  BoardConfig config;
  config.deviceId = deviceId;
  config.transport = setup.transport;
  config.boardIndex = setup.boardIndex;
  if (setup.hardwareVersion) config.hwVersion = *setup.hardwareVersion;
  for (size_t ch = 0; ch < setup.inputs.size() && ch < config.inputs.size(); ++ch) config.inputs[ch] = setup.inputs[ch];
  return std::make_unique<Board>(config);
}

}  // namespace sim
