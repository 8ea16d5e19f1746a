// Streaming every capture filter a device publishes, as applications do: enumerate its KSCATEGORY_CAPTURE
// interfaces through SetupDi, open each filter, take each capture pin's first data range through the data
// intersection, create the pin, run it and keep reads queued. Nothing here knows video from audio: every filter the
// board publishes joins.
#pragma once

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/user/ks_app.h"

namespace reliability {

// How a read came back.
enum class ReadEnd { kData, kEmpty, kFailed, kPending };

// One running capture pin with its overlapped reads.
class PinStream {
 public:
  // Creates pin `pinId` of `filter` with the format the intersection builds from the pin's first data range, runs it
  // and queues `reads` reads. Empty, with `error` set, when a step fails.
  static std::unique_ptr<PinStream> Open(HANDLE filter, ULONG pinId, unsigned reads, std::string& error);
  // Closes the pin (reads still queued come back cancelled) and waits for every read.
  ~PinStream();
  PinStream(const PinStream&) = delete;
  PinStream& operator=(const PinStream&) = delete;

  // Waits up to `deadline` for the oldest read; one that came back is queued again when `requeue` is set.
  ReadEnd AwaitOldest(std::chrono::milliseconds deadline, bool requeue);
  // Waits until `end` for every queued read to come back, and queues none again; returns the reads still out.
  unsigned AwaitAllBack(std::chrono::steady_clock::time_point end);

 private:
  PinStream() = default;
  void Queue(size_t index);

  HANDLE pin_ = nullptr;
  std::vector<std::unique_ptr<ks_app::Frame>> reads_;
  std::vector<bool> inFlight_;
  size_t oldest_ = 0;
};

// One opened filter with a stream on each of its capture pins.
struct FilterClient {
  std::string name;  // the interface's reference string, for messages
  HANDLE filter = INVALID_HANDLE_VALUE;
  std::vector<std::unique_ptr<PinStream>> pins;
};

// Every capture filter of one device, each opened by `clientsPerFilter` clients.
class DeviceStreams {
 public:
  DeviceStreams(uint32_t devInst, unsigned clientsPerFilter = 1, unsigned readsPerPin = 2);
  ~DeviceStreams();
  DeviceStreams(const DeviceStreams&) = delete;
  DeviceStreams& operator=(const DeviceStreams&) = delete;

  // Opens the filters and runs their capture pins; false, with `error` naming the first step that failed.
  bool Open(std::string& error);
  size_t Filters() const;
  size_t Pins() const;
  // Every pin delivers a frame with data within `deadline`; an empty result, else the pins that did not.
  std::string AwaitData(std::chrono::seconds deadline);
  // Every queued read comes back within `deadline`, with or without data (the device went away); an empty result,
  // else the pins still holding reads.
  std::string AwaitReadsBack(std::chrono::seconds deadline);
  // Closes every pin and filter. The clients close at the same time, each on its own thread, as separate
  // applications do.
  void Close();

 private:
  const uint32_t devInst_;
  const unsigned clientsPerFilter_;
  const unsigned readsPerPin_;
  std::vector<FilterClient> clients_;
};

// The capture pins of an open filter: output pins whose category is PINNAME_CAPTURE.
std::vector<ULONG> CapturePins(HANDLE filter);
// The KSDATARANGE-led bytes of a pin's first data range; empty when the pin offers none.
std::vector<uint64_t> FirstDataRange(HANDLE filter, ULONG pinId);
// The format the filter's intersection builds for `range` on `pinId`; empty when it builds none.
std::vector<uint64_t> IntersectRange(HANDLE filter, ULONG pinId, const std::vector<uint64_t>& range);
// The bytes of one read for a format: a whole picture for video, 20 ms for PCM audio, else the format's sample size.
ULONG ReadBytesOf(const KSDATAFORMAT& format);

}  // namespace reliability
