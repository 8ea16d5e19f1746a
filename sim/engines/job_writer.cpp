// Carries out the capture engine's jobs.
#include "sim/engines/job_writer.h"

#include "sim/dma_engine.h"
#include "sim/pattern/audio_tone.h"

namespace sim {

const uint8_t* JobWriter::Render(const DmaJob& job) {
  if (job.bytes == 0) return nullptr;
  if (job.kind == DmaJob::Kind::kVideoPart) {
    const FrameContent& frame = job.frame;
    pattern::PatternRenderer& renderer = renderers_[job.channel];
    renderer.Configure(job.channel, frame.layout, frame.width, frame.lines, frame.frameBytes);
    return (frame.black ? renderer.RenderBlack() : renderer.Render(frame.frameNumber)) + job.sourceOffset;
  }
  audio_.resize(job.bytes);
  pattern::FillAudio(job.channel, job.firstSample, audio_.data(), job.bytes / pattern::kAudioBytesPerFrame);
  return audio_.data();
}

bool JobWriter::Write(const DmaJob& job, const uint8_t* data, platform::BusServices& bus) {
  if (job.bytes == 0) return true;  // an empty part (a frame of no pixels, or torn shorter than its split)
  return DmaWriteDevice(bus, job.windows, job.deviceAddress, data, job.bytes);
}

}  // namespace sim
