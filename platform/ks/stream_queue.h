// A pin's queue of frames from IOCTL_KS_READ_STREAM and its leading-edge stream pointer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ks.h"

namespace platform {

struct PinRecord;

// Called once a read request is done: its status and the bytes of stream headers it returns.
using IoCompletion = std::function<void(NTSTATUS status, ULONG_PTR information)>;

class StreamQueue {
 public:
  explicit StreamQueue(PinRecord& pin);
  StreamQueue(const StreamQueue&) = delete;
  StreamQueue& operator=(const StreamQueue&) = delete;

  // Queues the frames of a read: `headers` is the application's list of `bytes` bytes of stream headers, each at
  // least `headerSize` bytes. The class driver works on its own copy of each header (exactly the header's Size) and
  // copies it back when the request completes. Returns STATUS_PENDING or a refusal; *wasEmpty tells whether the
  // queue had no frame before.
  NTSTATUS SubmitRead(void* headers, ULONG bytes, ULONG headerSize, IoCompletion completion, bool* wasEmpty);
  bool HasFrame();
  // Completes every queued frame with STATUS_CANCELLED and nothing used. Processing is held.
  void CancelAll();

  // The process pin of a pass: the leading edge, locked, or no frame.
  void PrepareProcessPin(KSPROCESSPIN* processPin);
  // Applies BytesUsed and Terminate after the pass, and unlocks the leading edge. A pass that advanced or ended the
  // frame adds `passNanoseconds` to its processing time, which the pin's histogram takes when the frame ends with
  // data.
  void FinishProcessPin(KSPROCESSPIN* processPin, uint64_t passNanoseconds);

  // The KsStreamPointer* calls on the leading edge.
  PKSSTREAM_POINTER LeadingEdge(KSSTREAM_POINTER_STATE state);
  NTSTATUS Lock();
  void Unlock(bool eject);
  NTSTATUS AdvanceOffsets(ULONG used, bool eject);
  NTSTATUS Advance();

 private:
  struct Request {
    PUCHAR userHeaders;
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information;  // bytes of the header list
    size_t framesLeft = 0;
    IoCompletion completion;
  };
  struct Frame {
    std::shared_ptr<Request> request;
    ULONG userOffset;                  // of the application's header within the list
    std::unique_ptr<uint8_t[]> header;  // the class driver's copy, exactly the header's Size
    PUCHAR data;                       // the frame's buffer and its size, as submitted
    ULONG extent;
    ULONG used = 0;                    // bytes the leading edge has moved through the frame
    uint64_t processingNs = 0;         // of the passes that advanced or ended it
  };
  using Completed = std::vector<std::shared_ptr<Request>>;

  KSSTREAM_HEADER* HeaderOf(Frame& frame) { return reinterpret_cast<KSSTREAM_HEADER*>(frame.header.get()); }
  void PointAtFront();                     // queue lock held
  void EjectFront(Completed* completed);   // queue lock held
  static void Complete(const Completed& completed);

  PinRecord& pin_;
  std::mutex lock_;
  std::deque<Frame> frames_;
  KSSTREAM_POINTER edge_{};
  bool locked_ = false;
};

}  // namespace platform
