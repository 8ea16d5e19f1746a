// The run's summary: the board, its inputs, and per stream the negotiated format, the file and the counts. Written
// to summary.txt and printed at the end; one "key: value" per line, each video stream's lines under
// "stream: NAME", each audio stream's under "audio stream: NAME".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ks/processing_times.h"
#include "tools/capture/audio_tally.h"
#include "tools/capture/frame_tally.h"
#include "tools/capture/option_values.h"
#include "tools/capture/video_format.h"

namespace capture_tool {

struct InputSummary {
  VideoInput initial;
  std::vector<TimedInput> changes;
  // The input's frame size as the driver reported it before the capture (0 x 0: no valid input); empty when it did
  // not answer.
  std::optional<FrameSize> reported;
};

struct StreamSummary {
  std::string name;    // "hdvideo1-capture"
  std::string source;  // "HDVideo1 capture pin (input 1)"
  FrameLayout layout;
  int64_t interval = 0;  // AvgTimePerFrame, 100 ns units
  uint32_t imageBytes = 0;
  std::string file;
  Fraction fileRate{0, 1};  // the .y4m's frames per second
  uint64_t framesWritten = 0;
  uint64_t bytesWritten = 0;
  uint64_t framesNotWritten = 0;  // meant for the file; the write queue was full
  FrameTally tally;
  uint64_t failedReads = 0;
  std::string lastFailure;
  platform::ProcessingTimes processing;  // the driver's, per frame, as the machine's class driver timed its passes
};

struct AudioStreamSummary {
  std::string name;    // "hdaudio1"
  std::string source;  // "HDAudio1 capture pin (input 1's embedded audio)"
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint32_t bufferBytes = 0;  // of each read
  std::string file;
  uint64_t bytesWritten = 0;  // the whole file
  uint64_t dataBytes = 0;     // its samples
  uint64_t bytesNotWritten = 0;  // delivered; the write queue was full
  AudioTally tally;
  uint64_t failedReads = 0;
  std::string lastFailure;
};

// The outcome of a run that captured for its whole duration and wrote every file.
inline constexpr char kCompleteOutcome[] = "complete";

struct RunSummary {
  std::string hardwareId;
  unsigned family = 0;
  std::string transport;
  std::optional<uint32_t> settings;  // the value saved before capturing; empty: none saved
  std::vector<InputSummary> inputs;
  std::chrono::milliseconds asked{0};
  std::chrono::milliseconds captured{0};
  uint32_t every = 1;
  std::string contactSheet;
  unsigned samplesPerStream = 0;
  std::vector<StreamSummary> streams;
  std::vector<AudioStreamSummary> audioStreams;
  std::string outcome = kCompleteOutcome;  // or how the run ended early, or what failed
  int stopSignal = 0;                      // the signal that ended the capture early
  std::vector<std::string> removed;        // an earlier run's files removed from the folder
  std::vector<std::string> warnings;       // said before the capture, and kept here
};

std::string SummaryText(const RunSummary& run);

}  // namespace capture_tool
