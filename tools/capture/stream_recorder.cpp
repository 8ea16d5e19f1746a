// Recording one stream's frames into its counts, its .y4m and its contact-sheet samples.
#include "tools/capture/stream_recorder.h"

#include <cmath>

#include "tools/capture/frame_classifier.h"
#include "tools/capture/option_values.h"
#include "tools/capture/pin_reader.h"

namespace capture_tool {
namespace {

// Input pictures per delivered frame: 1 when the output keeps pace with the input.
uint32_t StampStep(const VideoInput& input, Fraction rate) {
  if (rate.numerator == 0) return 1;
  const double perFrame = input.rate * static_cast<double>(rate.denominator) / rate.numerator;
  return perFrame < 1.5 ? 1 : static_cast<uint32_t>(std::lround(perFrame));
}

// The stamp lies where the pattern drew it only in a frame at the input's own size.
bool StampReadable(const FrameLayout& layout, const VideoInput& input) {
  return input.signal && !input.hdcp && layout.width == input.width && layout.height == input.FrameHeight();
}

}  // namespace

StreamRecorder::StreamRecorder(const StreamSetup& setup, std::unique_ptr<Y4mWriter> y4m, uint32_t every,
                               unsigned samples, std::chrono::milliseconds duration)
    : setup_(setup), y4m_(std::move(y4m)), every_(every == 0 ? 1 : every), duration_(duration), samples_(samples) {
  for (SheetCell& cell : samples_) cell.caption = "no frame";
}

void StreamRecorder::Take(const DeliveredFrame& frame, std::chrono::milliseconds elapsed, const VideoInput& input) {
  const FrameLayout& layout = setup_.layout;
  FrameObservation seen;
  seen.driverDrops = frame.dropCount;
  if (frame.dataUsed < layout.ImageBytes()) {
    seen.incomplete = true;
    counter_.Add(seen);
    return;
  }
  const uint64_t index = counter_.Tally().delivered;  // this frame's number among the delivered ones
  const FrameClass shown =
      ClassifyFrame(layout, frame.data, StampReadable(layout, input) ? std::optional<unsigned>(setup_.channel) : std::nullopt);
  const uint64_t hash = FrameHash(frame.data, layout.ImageBytes());
  seen.message = shown.message;
  seen.stamp = shown.stamp;
  seen.stampStep = StampStep(input, setup_.rate);
  seen.sameBytesAsPrevious = previousHash_ == hash;
  previousHash_ = hash;
  counter_.Add(seen);

  if (index % every_ == 0) y4m_->WriteFrame(frame.data);

  const size_t count = samples_.size();
  if (nextSample_ < count && elapsed * static_cast<int64_t>(2 * count) >= duration_ * static_cast<int64_t>(2 * nextSample_ + 1)) {
    SheetCell& cell = samples_[nextSample_++];
    cell.picture = MakeThumbnail(layout, frame.data, kThumbnailWidth, kThumbnailHeight);
    cell.caption = SecondsText(elapsed) + "  frame " + std::to_string(index) +
                   (shown.message ? "  message" : shown.stamp ? "  stamp " + std::to_string(*shown.stamp) : "");
  }
}

bool StreamRecorder::Finish(std::string& error) {
  if (y4m_->Close()) return true;
  error = y4m_->Error();
  return false;
}

std::vector<SheetCell> StreamRecorder::Samples() const { return samples_; }

}  // namespace capture_tool
