// Carries out the capture engine's jobs: renders the picture or audio a job needs and writes it over the bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/kernel/pci_function.h"
#include "sim/family1/dma_job.h"
#include "sim/family1/registers.h"
#include "sim/pattern/pattern_renderer.h"

namespace sim::family1 {

// Used by the board's clock thread alone, without the board's lock: the renderers keep each channel's frame ready.
class JobWriter {
 public:
  // True when all of the job's data landed.
  bool Write(const DmaJob& job, platform::BusServices& bus);

 private:
  std::array<pattern::PatternRenderer, 4> renderers_;
  std::array<uint8_t, reg::kAudioHalfBytes> audio_{};
};

}  // namespace sim::family1
