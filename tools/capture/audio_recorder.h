// What the tool does with each buffer an audio stream delivers: append it to the stream's .wav and count it.
#pragma once

#include <memory>
#include <string>

#include "tools/capture/audio_tally.h"
#include "tools/capture/wav_writer.h"

namespace capture_tool {

struct DeliveredFrame;

struct AudioSetup {
  std::string name;    // "hdaudio1": the stream's .wav is named after it
  std::string source;  // "HDAudio1 capture pin (input 1's embedded audio)"
};

class AudioRecorder {
 public:
  AudioRecorder(const AudioSetup& setup, std::unique_ptr<WavWriter> wav) : setup_(setup), wav_(std::move(wav)) {}

  void Take(const DeliveredFrame& buffer);
  // Closes the .wav; false with `error` set when it was not written whole.
  bool Finish(std::string& error);

  const AudioSetup& Setup() const { return setup_; }
  const AudioTally& Tally() const { return counter_.Tally(); }
  const WavWriter& File() const { return *wav_; }

 private:
  AudioSetup setup_;
  std::unique_ptr<WavWriter> wav_;
  AudioCounter counter_;
};

}  // namespace capture_tool
