// Recording one audio stream's buffers into its counts and its .wav.
#include "tools/capture/audio_recorder.h"

#include "tools/capture/pin_reader.h"

namespace capture_tool {

void AudioRecorder::Take(const DeliveredFrame& buffer) {
  counter_.Add(buffer.data, buffer.dataUsed);
  wav_->WriteSamples(buffer.data, buffer.dataUsed);
}

bool AudioRecorder::Finish(std::string& error) {
  if (wav_->Close()) return true;
  error = wav_->Error();
  return false;
}

}  // namespace capture_tool
