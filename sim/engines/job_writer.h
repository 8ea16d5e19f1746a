// Carries out the capture engine's jobs: renders the picture or audio a job needs and writes it over the bus.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/pci_function.h"
#include "sim/engines/dma_job.h"
#include "sim/pattern/pattern_renderer.h"

namespace sim {

// Used by the board's clock thread alone, without the board's lock: the renderers keep each channel's frame ready.
class JobWriter {
 public:
  explicit JobWriter(unsigned videoChannels) : renderers_(videoChannels) {}

  // The picture part or audio half the job moves, rendered ahead of the move; valid until the next call.
  const uint8_t* Render(const DmaJob& job);
  // Moves `data` (from Render) over the bus: true when all of it landed.
  static bool Write(const DmaJob& job, const uint8_t* data, platform::BusServices& bus);

 private:
  std::vector<pattern::PatternRenderer> renderers_;  // by video channel
  std::vector<uint8_t> audio_;                        // one half, sized by the first audio job
};

}  // namespace sim
