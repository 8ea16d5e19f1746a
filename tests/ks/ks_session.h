// For kernel-side tests: board 0's filter and its capture pin, opened through the application-side bridge, and the
// class driver's objects behind them.
#pragma once

#include <ntddk.h>
#include <ks.h>
#include <ksmedia.h>

#include <atomic>
#include <vector>

#include "platform/ks/ks_bridge.h"

namespace ks_test {

// One frame read: the stream header (with its frame information) and the buffer, and how the request ended.
struct PendingRead {
  explicit PendingRead(ULONG bytes);
  KSSTREAM_HEADER& Header() { return *reinterpret_cast<KSSTREAM_HEADER*>(header.data()); }
  std::vector<uint64_t> header;
  std::vector<UCHAR> data;
  std::atomic<bool> done{false};
  std::atomic<int32_t> status{0};
};

class Session {
 public:
  Session();  // opens the filter of the first capture interface
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PKSFILTER Filter();
  // The capture pin with the YUY2 64x48 format.
  NTSTATUS CreateCapturePin();
  PKSPIN Pin();
  NTSTATUS SetState(KSSTATE state);
  // Makes a default clock (on the filter) the pin's master clock, as an application does with
  // KSPROPERTY_STREAM_MASTERCLOCK.
  NTSTATUS AssignClock();
  NTSTATUS Queue(PendingRead& read);
  void ClosePin();

 private:
  platform::KsFileId filter_ = nullptr;
  platform::KsFileId pin_ = nullptr;
  platform::KsFileId clock_ = nullptr;
};

constexpr ULONG kCaptureImageBytes = 64 * 48 * 2;

}  // namespace ks_test
