// Recording one stream's frames into its counts, its .y4m and its contact-sheet samples.
#include "tools/capture/stream_recorder.h"

#include "tools/capture/frame_classifier.h"
#include "tools/capture/option_values.h"
#include "tools/capture/pin_reader.h"

namespace capture_tool {
namespace {

// The input's picture is what the frame shows only while the input has a signal and is not protected.
std::optional<StampSource> PictureSource(unsigned channel, const VideoInput& input) {
  if (!input.signal || input.hdcp) return std::nullopt;
  return StampSource{channel, input.width, input.FrameHeight()};
}

int64_t HundredNs(std::chrono::steady_clock::duration time) {
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(time).count();
}

}  // namespace

StreamRecorder::StreamRecorder(const StreamSetup& setup, std::unique_ptr<Y4mWriter> y4m, WriteQueue& queue,
                               uint32_t every, unsigned samples, std::chrono::milliseconds duration)
    : setup_(setup), y4m_(std::move(y4m)), queue_(queue), every_(every == 0 ? 1 : every), duration_(duration),
      samples_(samples) {
  for (SheetCell& cell : samples_) cell.caption = "no frame";
}

void StreamRecorder::Take(const DeliveredFrame& frame, std::chrono::steady_clock::duration elapsed,
                          const VideoInput& input) {
  const FrameLayout& layout = setup_.layout;
  FrameObservation seen;
  seen.driverDrops = frame.dropCount;
  seen.time = frame.time;
  seen.arrival = HundredNs(elapsed);
  if (frame.dataUsed < layout.ImageBytes()) {
    seen.incomplete = true;
    counter_.Add(seen);
    return;
  }
  seen.inputChanged = previousInput_ && *previousInput_ != input;
  previousInput_ = input;
  const uint64_t index = counter_.Delivered();  // this frame's number among the delivered ones
  const FrameClass shown = ClassifyFrame(layout, frame.data, PictureSource(setup_.channel, input));
  seen.message = shown.message;
  seen.stamp = shown.stamp;
  // Only a frame without a stamp is told from the one before by its bytes, and a frame with one never has the bytes
  // of one without: stamped frames, most of them, are not hashed, which keeps up with eight full-HD streams.
  const std::optional<uint64_t> hash =
      shown.stamp ? std::nullopt : std::optional<uint64_t>(FrameHash(frame.data, layout.ImageBytes()));
  seen.sameBytesAsPrevious = hash && previousHash_ == hash;
  previousHash_ = hash;
  counter_.Add(seen);

  if (index % every_ == 0) {
    auto copy = std::make_shared<std::vector<uint8_t>>(frame.data, frame.data + layout.ImageBytes());
    Y4mWriter* y4m = y4m_.get();
    const bool queued = queue_.Push(
        [y4m, copy](std::string& error) {
          if (y4m->WriteFrame(copy->data())) return true;
          error = y4m->Error();
          return false;
        },
        copy->size());
    if (!queued) ++notWritten_;
  }

  const size_t count = samples_.size();
  const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
  if (nextSample_ < count && at * static_cast<int64_t>(2 * count) >= duration_ * static_cast<int64_t>(2 * nextSample_ + 1)) {
    SheetCell& cell = samples_[nextSample_++];
    cell.picture = MakeThumbnail(layout, frame.data, kThumbnailWidth, kThumbnailHeight);
    cell.caption = SecondsText(at) + "  frame " + std::to_string(index) +
                   (shown.message ? "  message" : shown.stamp ? "  stamp " + std::to_string(*shown.stamp) : "");
  }
}

void StreamRecorder::MarkEnd(std::chrono::steady_clock::duration elapsed) { end_ = HundredNs(elapsed); }

FrameTally StreamRecorder::Tally() const {
  const Fraction rate = setup_.rate;
  const int64_t interval = rate.numerator == 0 ? 0 : int64_t{10000000} * rate.denominator / rate.numerator;
  return counter_.Tally(end_, interval);
}

Fraction StreamRecorder::FileRate() const {
  return KeepEvery(DeliveredRate(Tally().timing, setup_.rate).value_or(setup_.rate), every_);
}

bool StreamRecorder::Finish(std::string& error) {
  if (y4m_->Close(FileRate())) return true;
  error = y4m_->Error();
  return false;
}

std::vector<SheetCell> StreamRecorder::Samples() const { return samples_; }

}  // namespace capture_tool
