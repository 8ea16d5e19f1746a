// What the tool does with each buffer an audio stream delivers: count it and queue it for the stream's .wav. Take
// runs on the reading thread; the write queue's thread writes the file.
#pragma once

#include <memory>
#include <string>

#include "tools/capture/audio_tally.h"
#include "tools/capture/wav_writer.h"
#include "tools/capture/write_queue.h"

namespace capture_tool {

struct DeliveredFrame;

struct AudioSetup {
  std::string name;    // "hdaudio1": the stream's .wav is named after it
  std::string source;  // "HDAudio1 capture pin (input 1's embedded audio)"
};

class AudioRecorder {
 public:
  AudioRecorder(const AudioSetup& setup, std::unique_ptr<WavWriter> wav, WriteQueue& queue)
      : setup_(setup), wav_(std::move(wav)), queue_(queue) {}

  void Take(const DeliveredFrame& buffer);
  // Once the queue has written everything: closes the .wav; false with `error` set when it was not written whole.
  bool Finish(std::string& error);

  const AudioSetup& Setup() const { return setup_; }
  const AudioTally& Tally() const { return counter_.Tally(); }
  const WavWriter& File() const { return *wav_; }
  // Bytes of samples the queue had no room for.
  uint64_t NotWritten() const { return notWritten_; }

 private:
  AudioSetup setup_;
  std::unique_ptr<WavWriter> wav_;
  WriteQueue& queue_;
  AudioCounter counter_;
  uint64_t notWritten_ = 0;
};

}  // namespace capture_tool
