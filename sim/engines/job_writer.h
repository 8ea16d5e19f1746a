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

  // True when all of the job's data landed.
  bool Write(const DmaJob& job, platform::BusServices& bus);

 private:
  std::vector<pattern::PatternRenderer> renderers_;  // by video channel
  std::vector<uint8_t> audio_;                        // one half, sized by the first audio job
};

}  // namespace sim
