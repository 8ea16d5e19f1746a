// Carries out the capture engine's jobs.
#include "sim/family1/job_writer.h"

#include "sim/dma_engine.h"
#include "sim/pattern/audio_tone.h"

namespace sim::family1 {

bool JobWriter::Write(const DmaJob& job, platform::BusServices& bus) {
  if (job.bytes == 0) return true;  // an empty part (a frame of no pixels, or torn shorter than its split)
  const uint8_t* data;
  if (job.kind == DmaJob::Kind::kVideoPart) {
    const FrameContent& frame = job.frame;
    pattern::PatternRenderer& renderer = renderers_[job.channel];
    renderer.Configure(job.channel, frame.layout, frame.width, frame.lines, frame.frameBytes);
    data = (frame.black ? renderer.RenderBlack() : renderer.Render(frame.frameNumber)) + job.sourceOffset;
  } else {
    pattern::FillAudio(job.channel, job.firstSample, audio_.data(), reg::kAudioFramesPerHalf);
    data = audio_.data();
  }
  return DmaWriteDevice(bus, job.windows, job.deviceAddress, data, job.bytes);
}

}  // namespace sim::family1
