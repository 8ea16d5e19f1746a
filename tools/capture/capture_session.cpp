// Capturing from the board's filters: video and audio filters, formats, pins, the read loop, the input changes, and
// the files.
#include "tools/capture/capture_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/user/pin_processing_times.h"
#include "tools/capture/audio_recorder.h"
#include "tools/capture/capture_filter.h"
#include "tools/capture/format_choice.h"
#include "tools/capture/pin_reader.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/progress.h"
#include "tools/capture/stop_signals.h"
#include "tools/capture/stream_recorder.h"
#include "tools/capture/write_queue.h"

namespace capture_tool {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned kReadsPerPin = 4;
// Audio reads of 10 ms: the driver delivers at most that much per 10 ms timer tick, so buffers of this size come back
// full of audio; 8 of them keep 80 ms queued.
constexpr unsigned kAudioReadsPerPin = 8;
constexpr ULONG kAudioBufferBytes = 1920;
constexpr unsigned kSamplesPerStream = 4;
constexpr milliseconds kWaitSlice{50};
// How long the driver takes to report an input it has not measured yet: it polls the inputs every 50 ms and lets a
// new input settle for 100 ms. An input it still does not report after this it has refused (or the machine is
// slow); the user hears of it then, and the capture goes on with what the driver reports.
constexpr milliseconds kInputReportTime{1000};
// Data the write queue may hold: about 16 full-HD YUY2 frames. A reader that finds it full does not wait.
constexpr size_t kWriteQueueBytes = size_t{64} << 20;
const char* const kContactSheetName = "contact-sheet.png";

struct Stream {
  std::string source;
  std::unique_ptr<PinReader> reader;
  std::unique_ptr<StreamRecorder> recorder;
  std::atomic<uint64_t> delivered{0};  // frames the recorder took, for the progress line
};

struct AudioStream {
  std::unique_ptr<PinReader> reader;
  std::unique_ptr<AudioRecorder> recorder;
};

struct Change {
  milliseconds at;
  unsigned channel;
  VideoInput input;
};

// The inputs as the run has set them so far: the main loop changes them while the streams' threads read them.
class CurrentInputs {
 public:
  explicit CurrentInputs(std::vector<VideoInput> inputs) : inputs_(std::move(inputs)) {}
  VideoInput Get(unsigned channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputs_[channel];
  }
  void Set(unsigned channel, const VideoInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_[channel] = input;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<VideoInput> inputs_;
};

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

std::string FilterTitle(unsigned channel) { return "HDVideo" + std::to_string(channel + 1); }
std::string AudioFilterTitle(unsigned channel) { return "HDAudio" + std::to_string(channel + 1); }

// An audio filter to record: each input's embedded audio, then the board's line input when it has one.
struct AudioSource {
  const FilterEntry* entry;
  std::string title;  // "HDAudio1 capture pin (input 1's embedded audio)"
  bool embedded;
};

// The audio filters the board published, in that order; stops at the first input whose filter is missing.
std::vector<AudioSource> AudioSources(const std::vector<FilterEntry>& entries, unsigned channels) {
  auto named = [&entries](const std::string& name) -> const FilterEntry* {
    for (const FilterEntry& entry : entries)
      if (entry.name == name) return &entry;
    return nullptr;
  };
  std::vector<AudioSource> sources;
  for (unsigned ch = 0; ch < channels; ++ch) {
    const FilterEntry* entry = named("hdaudio" + std::to_string(ch + 1));
    if (entry == nullptr) return sources;
    sources.push_back(AudioSource{entry,
                                  AudioFilterTitle(ch) + " capture pin (input " + std::to_string(ch + 1) +
                                      "'s embedded audio)",
                                  true});
  }
  if (const FilterEntry* lineIn = named("linein1"); lineIn != nullptr)
    sources.push_back(AudioSource{lineIn, "LineIn1 capture pin (the line input)", false});
  return sources;
}

// Waits until the driver reports each signalled input at its size; the report of every input, or empty where the
// driver does not answer. An input the driver does not report in time is named in `warnings` (and on stderr) at
// once.
std::vector<std::optional<FrameSize>> InputsAsReported(const std::vector<std::unique_ptr<CaptureFilter>>& filters,
                                                       const std::vector<VideoInput>& inputs,
                                                       std::vector<std::string>& warnings) {
  std::vector<std::optional<FrameSize>> reported(filters.size());
  const auto deadline = Clock::now() + kInputReportTime;
  for (size_t ch = 0; ch < filters.size(); ++ch) {
    const VideoInput& input = inputs[ch];
    while (true) {
      const std::optional<ReportedInput> answer = filters[ch]->Input();
      if (answer) reported[ch] = FrameSize{answer->width, answer->height};
      const bool settled = !answer || !input.signal ||
                           (answer->width == input.width && answer->height == input.FrameHeight());
      if (settled || StopSignal() != 0) break;
      if (Clock::now() >= deadline) {
        const std::string seen = answer->width == 0 ? "no valid input"
                                                    : std::to_string(answer->width) + "x" + std::to_string(answer->height);
        warnings.push_back("input " + std::to_string(ch + 1) + " is " + InputText(input) + ", but the driver reports " +
                           seen + ": it does not take this input (its filter delivers message frames)");
        std::fprintf(stderr, "ostrel-capture: warning: %s\n", warnings.back().c_str());
        break;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  return reported;
}

// The stream for `pinId` of channel `ch`'s filter at `format`.
std::unique_ptr<Stream> OpenStream(const CaptureFilter& filter, unsigned ch, ULONG pinId, const OfferedFormat& format,
                                   const Options& options, const OutputFolder& folder, WriteQueue& queue,
                                   std::vector<std::string>& warnings, std::string& error) {
  const std::string pinName = pinId == kCapturePinId ? "capture" : "preview";
  auto stream = std::make_unique<Stream>();
  stream->source = FilterTitle(ch) + " " + pinName + " pin (input " + std::to_string(ch + 1) + ")";
  std::string why;
  stream->reader = PinReader::Create(filter.Handle(), pinId, format.range, kReadsPerPin, why);
  if (!stream->reader) {
    error = stream->source + ": " + why;
    return nullptr;
  }
  // The capture pin stamps its frames with the time of its master clock; the preview pin stamps none.
  if (pinId == kCapturePinId && !stream->reader->UseFilterClock(filter.Handle(), why))
    warnings.push_back(stream->source + " has no presentation times, so no losses are counted from them: " + why);
  const std::optional<FrameLayout> layout = stream->reader->Layout();
  if (!layout || stream->reader->VideoInfo().bmiHeader.biSizeImage < layout->ImageBytes()) {
    error = stream->source + ": the driver negotiated a format the tool cannot read";
    return nullptr;
  }
  StreamSetup setup{filter.Name() + "-" + pinName, ch, *layout, RateOfInterval(stream->reader->VideoInfo().AvgTimePerFrame)};
  const std::optional<std::string> path = folder.FilePath(setup.name + ".y4m", error);
  if (!path) return nullptr;
  auto y4m = std::make_unique<Y4mWriter>(*path, setup.layout, KeepEvery(setup.rate, options.every));
  if (!y4m->Error().empty()) {
    error = y4m->Error();
    return nullptr;
  }
  stream->recorder =
      std::make_unique<StreamRecorder>(setup, std::move(y4m), queue, options.every, kSamplesPerStream, options.duration);
  return stream;
}

// The stereo 16-bit 48 kHz PCM an application asks an audio filter for.
KSDATARANGE_AUDIO WantedAudioRange() {
  KSDATARANGE_AUDIO range{};
  range.DataRange.FormatSize = sizeof range;
  range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
  range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
  range.MaximumChannels = 2;
  range.MinimumBitsPerSample = 16;
  range.MaximumBitsPerSample = 16;
  range.MinimumSampleFrequency = 48000;
  range.MaximumSampleFrequency = 48000;
  return range;
}

// The audio stream of `filter`'s capture pin, recorded into NAME.wav.
std::unique_ptr<AudioStream> OpenAudioStream(const CaptureFilter& filter, const std::string& source,
                                             const OutputFolder& folder, WriteQueue& queue, std::string& error) {
  auto stream = std::make_unique<AudioStream>();
  std::string why;
  stream->reader = PinReader::CreateAudio(filter.Handle(), kCapturePinId, WantedAudioRange(), kAudioReadsPerPin,
                                          kAudioBufferBytes, why);
  if (!stream->reader) {
    error = source + ": " + why;
    return nullptr;
  }
  const WAVEFORMATEX& wave = stream->reader->WaveFormat();
  const PcmFormat format{wave.nChannels, wave.nSamplesPerSec, wave.wBitsPerSample};
  if (wave.wFormatTag != WAVE_FORMAT_PCM || format.BlockAlign() == 0) {
    error = source + ": the driver negotiated a format the tool cannot write";
    return nullptr;
  }
  const std::optional<std::string> path = folder.FilePath(filter.Name() + ".wav", error);
  if (!path) return nullptr;
  auto wav = std::make_unique<WavWriter>(*path, format);
  if (!wav->Error().empty()) {
    error = wav->Error();
    return nullptr;
  }
  stream->recorder = std::make_unique<AudioRecorder>(AudioSetup{filter.Name(), source}, std::move(wav), queue);
  return stream;
}

std::string ProgressLine(const std::vector<std::unique_ptr<Stream>>& streams,
                         const std::vector<std::unique_ptr<AudioStream>>& audio, milliseconds elapsed,
                         milliseconds duration) {
  std::string line = "capturing " + SecondsText(std::min(elapsed, duration)) + " of " + SecondsText(duration) + ":";
  for (const auto& stream : streams)
    line += "  " + stream->recorder->Setup().name + " " + std::to_string(stream->delivered.load());
  for (const auto& stream : audio)
    line += "  " + stream->recorder->Setup().name + " " + std::to_string(stream->recorder->Tally().buffers);
  return line;
}

std::string SheetTitle(const StreamSetup& setup) {
  return setup.name + "  " + FormatName(setup.layout.format) + " " + std::to_string(setup.layout.width) + "x" +
         std::to_string(setup.layout.height) + " at " + RateText(setup.rate) + " fps";
}

void AddError(std::string& error, const std::string& more) { error += (error.empty() ? "" : "; ") + more; }

// One stream to open: which filter and pin, at which of its offers.
struct StreamChoice {
  unsigned channel;
  ULONG pinId;
  OfferedFormat format;
};

// Every stream's format, before any pin is made: each input's capture pin, and input 1's preview pin (an error where
// its filter has none). Returns 0, or 1 or 2 with `error` set.
int ChooseStreams(const Options& options, const BoardPlan& board,
                  const std::vector<std::unique_ptr<CaptureFilter>>& filters, std::vector<StreamChoice>& chosen,
                  std::string& error) {
  const std::vector<VideoInput>& inputs = board.request.inputs;
  std::optional<double> captureRate;
  for (unsigned ch = 0; ch < filters.size(); ++ch) {
    const VideoInput& input = inputs[ch];
    FormatPreference prefer;
    if (input.signal) prefer = FormatPreference{FrameSize{input.width, input.FrameHeight()}, static_cast<double>(input.rate)};
    const std::vector<OfferedFormat> offered = filters[ch]->Offered(kCapturePinId, error);
    if (offered.empty()) return 1;
    const std::optional<OfferedFormat> format =
        ChooseFormat(offered, options.capture, PixelFormat::kYuy2, prefer, OptionNames{"--format", "--size", "--rate"},
                     FilterTitle(ch) + "'s capture pin", error);
    if (!format) return 2;
    chosen.push_back(StreamChoice{ch, kCapturePinId, *format});
    if (ch == 0) captureRate = FramesPerSecond(format->interval);
  }
  if (board.preview && !filters.empty() && filters[0]->PinTypes() < 2) {
    error = "--preview: " + FilterTitle(0) + " has no preview pin";
    return 2;
  }
  if (board.preview && !filters.empty()) {
    const std::vector<OfferedFormat> offered = filters[0]->Offered(kPreviewPinId, error);
    if (offered.empty()) return 1;
    const std::optional<OfferedFormat> format =
        ChooseFormat(offered, *board.preview, PixelFormat::kNv12, FormatPreference{std::nullopt, captureRate},
                     OptionNames{"--preview", "--preview", "--preview"}, FilterTitle(0) + "'s preview pin", error);
    if (!format) return 2;
    chosen.insert(chosen.begin() + 1, StreamChoice{0, kPreviewPinId, *format});
  }
  return 0;
}

// A video stream's own reader thread, as an application reads each stream on a thread of its own: the driver makes
// a frame in the thread whose read finds one waiting, and one thread for every stream would make them all. Takes each
// read as it completes, and queues it again, until `stop`.
void ServeStream(Stream& stream, const std::atomic<bool>& stop,
                 const std::function<void(const DeliveredFrame&)>& take) {
  while (!stop.load()) {
    if (HANDLE event = stream.reader->OldestEvent(); event != nullptr)
      WaitForSingleObject(event, static_cast<DWORD>(kWaitSlice.count()));
    else
      std::this_thread::sleep_for(kWaitSlice);  // its reads were refused: nothing comes any more
    while (stream.reader->TakeCompleted(take)) {
    }
  }
}

// Runs the pins for the capture's duration, changing the inputs as planned, and steps them down again. Each video
// stream is read on a thread of its own; this thread reads the audio and makes the input changes. Ends early at
// SIGINT or SIGTERM, or when a file cannot be written; `summary.outcome` says which.
void CaptureFor(const Options& options, const std::vector<VideoInput>& inputs, EmulatedMachine& machine,
                std::vector<std::unique_ptr<Stream>>& streams, std::vector<std::unique_ptr<AudioStream>>& audio,
                const WriteQueue& queue, RunSummary& summary) {
  std::vector<Change> changes;
  for (unsigned ch = 0; ch < inputs.size(); ++ch)
    for (const TimedInput& change : options.inputs[ch].changes) changes.push_back(Change{change.at, ch, change.input});
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  CurrentInputs current(inputs);

  Progress progress(stdout, !options.quiet);
  const Clock::time_point start = Clock::now();
  auto take = [&start, &current](Stream& stream) {
    return [&start, &current, &stream](const DeliveredFrame& frame) {
      StreamRecorder& recorder = *stream.recorder;
      recorder.Take(frame, Clock::now() - start, current.Get(recorder.Setup().channel));
      stream.delivered.fetch_add(1);
    };
  };
  auto takeAudio = [](AudioStream& stream) {
    return [recorder = stream.recorder.get()](const DeliveredFrame& buffer) { recorder->Take(buffer); };
  };
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (auto& stream : streams) readers.emplace_back(ServeStream, std::ref(*stream), std::cref(stop), take(*stream));
  size_t nextChange = 0;
  while (true) {
    const milliseconds elapsed = Since(start);
    for (; nextChange < changes.size() && changes[nextChange].at <= elapsed; ++nextChange) {
      machine.SetInput(changes[nextChange].channel, changes[nextChange].input);
      current.Set(changes[nextChange].channel, changes[nextChange].input);
    }
    if (elapsed >= options.duration) break;
    if (const int signal = StopSignal(); signal != 0) {
      summary.outcome = std::string("interrupted by ") + SignalName(signal) + " after " + SecondsText(elapsed);
      summary.stopSignal = signal;
      break;
    }
    if (const std::string failure = queue.Failure(); !failure.empty()) {
      summary.outcome = "stopped after " + SecondsText(elapsed) + ": " + failure;
      break;
    }
    std::vector<HANDLE> events;
    for (const auto& stream : audio)
      if (HANDLE event = stream->reader->OldestEvent(); event != nullptr) events.push_back(event);
    const milliseconds slice = std::min(kWaitSlice, options.duration - elapsed);
    if (events.empty()) std::this_thread::sleep_for(slice);
    else WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, static_cast<DWORD>(slice.count()));
    for (auto& stream : audio)
      while (stream->reader->TakeCompleted(takeAudio(*stream))) {
      }
    progress.Update(ProgressLine(streams, audio, Since(start), options.duration));
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  summary.captured = Since(start);
  for (auto& stream : streams) stream->recorder->MarkEnd(Clock::now() - start);
  for (auto& stream : streams) stream->reader->Stop(take(*stream));
  for (auto& stream : audio) stream->reader->Stop(takeAudio(*stream));
  progress.Update(ProgressLine(streams, audio, summary.captured, options.duration), true);
  progress.Finish();
}

// Takes every stream's pin, video then audio, one step (PinReader::Acquire or Run); false with `error` naming the
// stream whose pin refused it.
bool StepEveryPin(std::vector<std::unique_ptr<Stream>>& streams, std::vector<std::unique_ptr<AudioStream>>& audio,
                  bool (PinReader::*step)(std::string&), std::string& error) {
  for (auto& stream : streams)
    if (!(*stream->reader.*step)(error)) {
      error = stream->source + ": " + error;
      return false;
    }
  for (auto& stream : audio)
    if (!(*stream->reader.*step)(error)) {
      error = stream->recorder->Setup().source + ": " + error;
      return false;
    }
  return true;
}

// Closes the streams' files (the queue has written everything), fills their part of the summary and writes the
// contact sheet; 0, or 1 with `error` set.
int FinishStreams(const std::vector<std::unique_ptr<Stream>>& streams,
                  const std::vector<std::unique_ptr<AudioStream>>& audio, const OutputFolder& folder,
                  RunSummary& summary, std::string& error) {
  int result = 0;
  for (const auto& stream : audio) {
    AudioRecorder& recorder = *stream->recorder;
    const PinReader& reader = *stream->reader;
    std::string why;
    if (!recorder.Finish(why)) {
      AddError(error, why);
      result = 1;
    }
    const AudioSetup& setup = recorder.Setup();
    const PcmFormat& format = recorder.File().Format();
    summary.audioStreams.push_back(AudioStreamSummary{setup.name, setup.source, format.channels, format.sampleRate,
                                                      format.bitsPerSample, kAudioBufferBytes, setup.name + ".wav",
                                                      recorder.File().Bytes(), recorder.File().DataBytes(),
                                                      recorder.NotWritten(), recorder.Tally(), reader.FailedReads(),
                                                      reader.LastFailure()});
    if (reader.FailedReads() != 0) {
      AddError(error, std::to_string(reader.FailedReads()) + " reads of " + setup.name + " failed (last: " +
                          reader.LastFailure() + ")");
      result = 1;
    }
  }
  std::vector<SheetRow> rows;
  for (const auto& stream : streams) {
    StreamRecorder& recorder = *stream->recorder;
    const PinReader& reader = *stream->reader;
    std::string why;
    if (!recorder.Finish(why)) {
      AddError(error, why);
      result = 1;
    }
    const StreamSetup& setup = recorder.Setup();
    const KS_VIDEOINFOHEADER& info = reader.VideoInfo();
    // The pin has stopped and is still open: its times are final and not yet gone with it.
    const platform::ProcessingTimes processing = platform::user::PinProcessingTimes(reader.Handle()).value_or(
        platform::ProcessingTimes{});
    summary.streams.push_back(StreamSummary{setup.name, stream->source, setup.layout, info.AvgTimePerFrame,
                                            info.bmiHeader.biSizeImage, setup.name + ".y4m", recorder.FileRate(),
                                            recorder.File().Frames(), recorder.File().Bytes(), recorder.NotWritten(),
                                            recorder.Tally(), reader.FailedReads(), reader.LastFailure(), processing});
    rows.push_back(SheetRow{SheetTitle(setup), recorder.Samples()});
    if (reader.FailedReads() != 0) {
      AddError(error, std::to_string(reader.FailedReads()) + " reads of " + setup.name + " failed (last: " +
                          reader.LastFailure() + ")");
      result = 1;
    }
  }

  const RgbImage sheet = ComposeContactSheet(rows, kSamplesPerStream);
  const std::vector<uint8_t> png = EncodePngRgb(sheet.width, sheet.height, sheet.rgb.data());
  std::string why;
  const std::optional<std::string> path = folder.FilePath(kContactSheetName, why);
  if (!path || !WriteWholeFile(*path, png.data(), png.size(), why)) {
    AddError(error, why);
    result = 1;
  }
  summary.contactSheet = kContactSheetName;
  summary.samplesPerStream = kSamplesPerStream;
  return result;
}

}  // namespace

int CaptureStreams(const Options& options, const BoardPlan& board, const OutputFolder& folder, EmulatedMachine& machine,
                   RunSummary& summary, std::string& error) {
  const unsigned channels = board.videoInputs;
  const std::vector<VideoInput>& inputs = board.request.inputs;
  const std::vector<FilterEntry> entries = CaptureFilters();
  std::vector<const FilterEntry*> found(channels, nullptr);
  for (unsigned ch = 0; ch < channels; ++ch)
    for (const FilterEntry& entry : entries)
      if (entry.name == "hdvideo" + std::to_string(ch + 1)) found[ch] = &entry;
  for (unsigned ch = 0; ch < channels; ++ch)
    if (found[ch] == nullptr) {
      error = "the driver published no capture filter " + FilterTitle(ch) + " for input " + std::to_string(ch + 1);
      return 1;
    }
  // Filters read the settings value when they open.
  if (board.settings && !SaveSettingsValue(found[0]->devInst, *board.settings, error)) return 1;

  std::vector<std::unique_ptr<CaptureFilter>> filters;
  for (unsigned ch = 0; ch < channels; ++ch) {
    filters.push_back(CaptureFilter::Open(*found[ch], error));
    if (!filters.back()) return 1;
  }
  const std::vector<std::optional<FrameSize>> reported = InputsAsReported(filters, inputs, summary.warnings);
  for (unsigned ch = 0; ch < channels; ++ch)
    summary.inputs.push_back(InputSummary{inputs[ch], options.inputs[ch].changes, reported[ch]});

  std::vector<StreamChoice> chosen;
  if (const int code = ChooseStreams(options, board, filters, chosen, error); code != 0) return code;
  const std::vector<AudioSource> audioSources = AudioSources(entries, channels);
  // A board whose inputs carry no audio publishes no input audio filter at all (family 3's four-input model); one
  // that publishes some must publish every input's.
  const auto embedded = static_cast<unsigned>(
      std::count_if(audioSources.begin(), audioSources.end(), [](const AudioSource& s) { return s.embedded; }));
  if (embedded != 0 && embedded < channels) {
    const unsigned ch = embedded;
    error = "the driver published no audio filter " + AudioFilterTitle(ch) + " for input " + std::to_string(ch + 1);
    return 1;
  }
  std::vector<std::unique_ptr<CaptureFilter>> audioFilters;
  for (const AudioSource& source : audioSources) {
    audioFilters.push_back(CaptureFilter::Open(*source.entry, error));
    if (!audioFilters.back()) return 1;
  }
  // Declared after the filters: the pins close before them. The queue is declared after the streams: it stops
  // (writing what it holds) before their files close.
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<std::unique_ptr<AudioStream>> audio;
  WriteQueue queue(kWriteQueueBytes);
  for (const StreamChoice& choice : chosen) {
    streams.push_back(OpenStream(*filters[choice.channel], choice.channel, choice.pinId, choice.format, options, folder,
                                 queue, summary.warnings, error));
    if (!streams.back()) return 1;
  }
  for (size_t i = 0; i < audioSources.size(); ++i) {
    audio.push_back(OpenAudioStream(*audioFilters[i], audioSources[i].title, folder, queue, error));
    if (!audio.back()) return 1;
  }
  // Every pin acquires before any runs: a running pin would otherwise wait for its reads while the others allocate.
  if (!StepEveryPin(streams, audio, &PinReader::Acquire, error) ||
      !StepEveryPin(streams, audio, &PinReader::Run, error))
    return 1;
  CaptureFor(options, inputs, machine, streams, audio, queue, summary);
  queue.Drain();
  const int result = FinishStreams(streams, audio, folder, summary, error);
  if (const std::string failure = queue.Failure(); !failure.empty() && error.find(failure) == std::string::npos)
    AddError(error, failure);
  if (result == 0 && queue.Failure().empty()) return 0;
  if (summary.outcome == kCompleteOutcome) summary.outcome = "finished, with errors: " + error;
  return 1;
}

}  // namespace capture_tool
