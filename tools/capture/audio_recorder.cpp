// Recording one audio stream's buffers into its counts and its .wav.
#include "tools/capture/audio_recorder.h"

#include <vector>

#include "tools/capture/pin_reader.h"

namespace capture_tool {

void AudioRecorder::Take(const DeliveredFrame& buffer) {
  counter_.Add(buffer.data, buffer.dataUsed);
  if (buffer.dataUsed == 0) return;
  auto copy = std::make_shared<std::vector<uint8_t>>(buffer.data, buffer.data + buffer.dataUsed);
  WavWriter* wav = wav_.get();
  const bool queued = queue_.Push(
      [wav, copy](std::string& error) {
        if (wav->WriteSamples(copy->data(), copy->size())) return true;
        error = wav->Error();
        return false;
      },
      copy->size());
  if (!queued) notWritten_ += buffer.dataUsed;
}

bool AudioRecorder::Finish(std::string& error) {
  if (wav_->Close()) return true;
  error = wav_->Error();
  return false;
}

}  // namespace capture_tool
