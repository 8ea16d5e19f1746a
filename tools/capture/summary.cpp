// Writing the summary text.
#include "tools/capture/summary.h"

#include <cstdio>

namespace capture_tool {
namespace {

std::string Ordinal(uint32_t n) {
  const uint32_t lastTwo = n % 100;
  const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

std::string Line(const std::string& key, const std::string& value) { return key + ": " + value + "\n"; }

std::string InputLine(const InputSummary& input) {
  std::string text = InputText(input.initial);
  if (input.reported) {
    text += input.reported->width == 0 ? " (the driver reported no valid input)"
                                       : " (the driver reported " + std::to_string(input.reported->width) + "x" +
                                             std::to_string(input.reported->height) + ")";
  }
  return text;
}

std::string Milliseconds(int64_t hundredNs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(hundredNs) / 1e4);
  return text;
}

// Two decimals: a frame takes the driver about a millisecond, of which tenths would say little.
std::string FineMilliseconds(uint64_t nanoseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(nanoseconds) / 1e6);
  return text;
}

std::string ProcessingLine(const platform::ProcessingTimes& times) {
  if (times.frames == 0) return "no frame delivered";
  return "median " + FineMilliseconds(times.medianNs) + ", worst " + FineMilliseconds(times.worstNs) + " per frame (" +
         std::to_string(times.frames) + (times.frames == 1 ? " frame)" : " frames)");
}

std::string Count(const GapCount& gaps) { return gaps.advances == 0 ? "-" : std::to_string(gaps.missing); }

std::string RateLine(const StreamSummary& s, Fraction negotiated) {
  const DeliveryTiming& timing = s.tally.timing;
  const std::optional<Fraction> delivered = DeliveredRate(timing, negotiated);
  if (!delivered) return "too few frames to tell";
  return RateText(*delivered) + " fps over " + SecondsText(std::chrono::milliseconds(timing.span / 10000)) +
         ", usually a frame every " + Milliseconds(timing.usualInterval) + " (by " +
         (timing.fromTimeStamps ? "the frames' presentation times" : "when the reads completed") + ")";
}

std::string StreamBlock(const StreamSummary& s) {
  const Fraction rate = RateOfInterval(s.interval);
  const FrameTally& t = s.tally;
  std::string text = "\n" + Line("stream", s.name);
  text += "  " + Line("source", s.source);
  text += "  " + Line("format", std::string(FormatName(s.layout.format)) + " " + std::to_string(s.layout.width) + "x" +
                                    std::to_string(s.layout.height) + " at " + RateText(rate) + " fps (AvgTimePerFrame " +
                                    std::to_string(s.interval) + ", " + std::to_string(s.imageBytes) + " bytes a frame)");
  text += "  " + Line("file", s.file + " (" + std::to_string(s.framesWritten) + " frames at " + RateText(s.fileRate) +
                                  " fps, " + std::to_string(s.bytesWritten) + " bytes" +
                                  (s.framesNotWritten ? ", " + std::to_string(s.framesNotWritten) +
                                                            " frames not written: the writes fell behind"
                                                      : "") +
                                  ")");
  text += "  " + Line("delivered", std::to_string(t.delivered));
  text += "  " + Line("delivery rate", RateLine(s, rate));
  text += "  " + Line("processing", ProcessingLine(s.processing));
  text += "  " + Line("pictures", std::to_string(t.pictures) + " (" + std::to_string(t.stamped) + " with a readable stamp)");
  text += "  " + Line("repeated", std::to_string(t.repeated));
  text += "  " + Line("message frames", std::to_string(t.messages));
  text += "  " + Line("dropped", std::to_string(t.Lost()) + " (driver " + std::to_string(t.driverDropped) +
                                     ", frame numbers " + Count(t.byFrameNumber) + ", time stamps " +
                                     Count(t.byTimeStamp) + ", after the last frame " +
                                     std::to_string(t.missingAtEnd) + ")");
  text += "  " + Line("incomplete reads", std::to_string(t.incomplete));
  text += "  " + Line("failed reads", std::to_string(s.failedReads) + (s.failedReads ? " (last: " + s.lastFailure + ")" : ""));
  return text;
}

std::string AudioStreamBlock(const AudioStreamSummary& s) {
  const AudioTally& t = s.tally;
  const uint32_t bytesPerSecond = s.sampleRate * s.channels * (s.bitsPerSample / 8u);
  const auto duration = std::chrono::milliseconds(bytesPerSecond == 0 ? 0 : s.dataBytes * 1000 / bytesPerSecond);
  std::string text = "\n" + Line("audio stream", s.name);
  text += "  " + Line("source", s.source);
  text += "  " + Line("format", "PCM " + std::to_string(s.channels) + " channels, " + std::to_string(s.sampleRate) +
                                    " Hz, " + std::to_string(s.bitsPerSample) + " bits (reads of " +
                                    std::to_string(s.bufferBytes) + " bytes)");
  text += "  " + Line("file", s.file + " (" + SecondsText(duration) + " of samples, " + std::to_string(s.bytesWritten) +
                                  " bytes" +
                                  (s.bytesNotWritten ? ", " + std::to_string(s.bytesNotWritten) +
                                                           " bytes not written: the writes fell behind"
                                                     : "") +
                                  ")");
  text += "  " + Line("delivered", std::to_string(t.buffers) + " buffers, " + std::to_string(t.bytes) + " bytes");
  text += "  " + Line("audio", std::to_string(t.audioUnits) + " units of 5 ms");
  text += "  " + Line("silence", std::to_string(t.silentUnits) + " units of 5 ms");
  text += "  " + Line("counter breaks", std::to_string(t.counterBreaks));
  text += "  " + Line("failed reads", std::to_string(s.failedReads) + (s.failedReads ? " (last: " + s.lastFailure + ")" : ""));
  return text;
}

}  // namespace

std::string SummaryText(const RunSummary& run) {
  std::string text = "ostrel-capture summary\n";
  text += Line("outcome", run.outcome);
  for (const std::string& warning : run.warnings) text += Line("warning", warning);
  if (!run.removed.empty()) {
    std::string names;
    for (const std::string& name : run.removed) names += (names.empty() ? "" : ", ") + name;
    text += Line("earlier run's files removed", names);
  }
  text += Line("board", run.hardwareId + " (board family " + std::to_string(run.family) + ", " +
                            std::to_string(run.inputs.size()) + " video input" + (run.inputs.size() == 1 ? "" : "s") + ")");
  text += Line("transport", run.transport);
  text += Line("settings value", run.settings ? std::to_string(*run.settings) + " (saved before capturing)"
                                              : "none saved (the driver's default)");
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    const std::string name = "input " + std::to_string(i + 1);
    text += Line(name, InputLine(run.inputs[i]));
    for (const TimedInput& change : run.inputs[i].changes)
      text += Line(name + " at " + SecondsText(change.at), InputText(change.input));
  }
  text += Line("duration", SecondsText(run.asked) + " asked, " + SecondsText(run.captured) + " captured");
  text += Line("y4m files", run.every == 1 ? "every delivered frame, at the rate the stream delivered"
                                            : "every " + Ordinal(run.every) + " delivered frame (at the rate the stream " +
                                                  "delivered / " + std::to_string(run.every) + ")");
  text += Line("contact sheet", run.contactSheet + " (" + std::to_string(run.samplesPerStream) + " frames a stream)");
  uint64_t delivered = 0;
  for (const StreamSummary& stream : run.streams) delivered += stream.tally.delivered;
  std::string notes;
  for (const StreamSummary& stream : run.streams) {
    text += StreamBlock(stream);
    const Fraction negotiated = RateOfInterval(stream.interval);
    if (UsualRateDiffers(stream.tally.timing, negotiated))
      notes += "note: " + stream.name + " delivered a frame every " + Milliseconds(stream.tally.timing.usualInterval) +
               ", not at the " + RateText(negotiated) + " fps it negotiated\n";
    if (stream.tally.delivered == 0 && delivered != 0)
      notes += "note: " + stream.name + " delivered no frame\n";
    if (stream.tally.missingAtEnd != 0)
      notes += "note: " + stream.name + " delivered nothing in the last " +
               SecondsText(std::chrono::milliseconds(stream.tally.silentAtEnd / 10000)) + " of the capture (" +
               std::to_string(stream.tally.missingAtEnd) + " frames due did not come)\n";
  }
  for (const AudioStreamSummary& stream : run.audioStreams) text += AudioStreamBlock(stream);
  if (!run.streams.empty() && delivered == 0)
    notes += "note: no stream delivered a frame: the driver completed none of the reads\n";
  if (!notes.empty()) text += "\n" + notes;
  text += "\nHow frames are counted: a delivered frame is a read that completed with a whole frame. A message frame is\n"
          "one whose pixels (every 8th of every 8th row) are at least three quarters black, or whose second row is the\n"
          "eight colour bars from white to black (family 6 draws its messages over them). A picture is repeated when\n"
          "it shows the frame number of the picture before it, or where no number can be read, the same bytes.\n"
          "Lost frames are counted four ways. The driver's KS_FRAME_INFO DropCount counts buffers it found no room in.\n"
          "The frame numbers the simulated board draws into its pictures (read also from scaled pictures whose cells\n"
          "keep 3 pixels) and the pictures' presentation times (the capture pin's, on the filter's clock; the preview\n"
          "pin stamps none) show gaps: the usual step between consecutive pictures is measured, and a step of k usual\n"
          "steps misses k - 1 pictures ('-': nothing to compare). After the last frame, the frames due before the\n"
          "capture ended, but one, are missing too. Dropped is the driver's count or, when larger, the larger gap count\n"
          "plus those missing at the end.\n"
          "Processing is the time the driver's processing dispatch took per frame it delivered with data, as the\n"
          "emulated machine's class driver timed each call: a frame's time is that of the calls that filled it, and a\n"
          "call that filled frames of two pins (a filter's capture and preview pins) counts whole for each. The worst\n"
          "is exact, the median within 1/64 of the true one.\n";
  if (!run.audioStreams.empty())
    text += "\nHow audio is counted: each buffer is cut into 5 ms units (960 bytes); the driver pads what it has not\n"
            "received yet with silence (family 6's returns only what it received), so a unit is silence when all its\n"
            "bytes are zero. The simulated inputs count samples in the right channel: a counter break is a frame whose\n"
            "count does not follow the one before it.\n";
  return text;
}

}  // namespace capture_tool
