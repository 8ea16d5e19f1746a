// A capture pin as an application streams from it: created with the format the filter's intersection builds,
// stepped through ACQUIRE, PAUSE and RUN, kept fed with overlapped IOCTL_KS_READ_STREAM reads (a video pin's headers
// carry KS_FRAME_INFO), and stepped down again.
#pragma once

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/video_format.h"

namespace capture_tool {

struct DeliveredFrame {
  const uint8_t* data;
  uint32_t dataUsed;                 // 0: the read completed without a frame
  std::optional<int64_t> dropCount;  // KS_FRAME_INFO DropCount, when the header carried it
  std::optional<int64_t> time;       // PresentationTime, 100 ns units, when the header marks it valid
};

class PinReader {
 public:
  // Intersects `range` on the pin, creates the pin with the result and sizes `reads` buffers for its frames.
  static std::unique_ptr<PinReader> Create(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range, unsigned reads,
                                           std::string& error);
  // The same for an audio pin, whose `reads` buffers hold `bufferBytes` each.
  static std::unique_ptr<PinReader> CreateAudio(HANDLE filter, ULONG pinId, const KSDATARANGE_AUDIO& range,
                                                unsigned reads, ULONG bufferBytes, std::string& error);
  // Steps the pin down if needed, waits for its reads and closes it.
  ~PinReader();
  PinReader(const PinReader&) = delete;
  PinReader& operator=(const PinReader&) = delete;

  // The negotiated format: of a video pin, of an audio pin.
  const KS_VIDEOINFOHEADER& VideoInfo() const;
  const WAVEFORMATEX& WaveFormat() const;
  // Empty for a format the tool does not know.
  std::optional<FrameLayout> Layout() const;

  // Makes a clock of `filter` the pin's master clock, so that the driver stamps its frames with presentation times.
  // False with `error` set when the filter has no clock or the pin refuses it.
  bool UseFilterClock(HANDLE filter, std::string& error);
  // ACQUIRE: the step in which the driver allocates what the pin streams with, much slower than the others.
  bool Acquire(std::string& error);
  // PAUSE and RUN from ACQUIRE, then queues every read.
  bool Run(std::string& error);
  // The event of the oldest queued read, for WaitForMultipleObjects; nullptr when none is queued.
  HANDLE OldestEvent() const;
  // When the oldest read has completed: hands its frame to `take` (a successful read only) and queues the read again
  // while the pin runs. False when it has not completed.
  bool TakeCompleted(const std::function<void(const DeliveredFrame&)>& take);
  // Steps down to PAUSE (no frame is produced any more), hands over the reads that completed meanwhile, then to
  // STOP (the rest come back cancelled).
  void Stop(const std::function<void(const DeliveredFrame&)>& take);

  // The pin's handle, for the machine's own queries (platform/user/pin_processing_times.h).
  HANDLE Handle() const { return pin_; }

  // Reads that came back with an error other than a cancellation, and the last such error.
  uint64_t FailedReads() const { return failedReads_; }
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  struct Read;
  PinReader() = default;
  // Intersects the range (`rangeBytes` at `range`) on the pin and creates the pin with a format of at least
  // `formatBytes`.
  static std::unique_ptr<PinReader> Connect(HANDLE filter, ULONG pinId, const void* range, ULONG rangeBytes,
                                            ULONG formatBytes, std::string& error);
  void SizeReads(unsigned reads, ULONG frameBytes);
  bool Queue(Read& read);
  bool SetState(KSSTATE state);
  void WaitForAllReads();

  HANDLE pin_ = nullptr;
  HANDLE clock_ = nullptr;  // closed after the pin
  std::vector<uint64_t> format_;  // KSDATAFORMAT + KS_VIDEOINFOHEADER or WAVEFORMATEX
  std::vector<std::unique_ptr<Read>> reads_;
  size_t oldest_ = 0;
  size_t queued_ = 0;
  bool running_ = false;
  KSSTATE state_ = KSSTATE_STOP;
  uint64_t failedReads_ = 0;
  std::string lastFailure_;
};

}  // namespace capture_tool
