// A pin's frame queue: captured stream headers, the leading edge, frame completion and cancellation.
#include "platform/ks/stream_queue.h"

#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/ks/pin.h"

namespace platform {

StreamQueue::StreamQueue(PinRecord& pin) : pin_(pin) {}

NTSTATUS StreamQueue::SubmitRead(void* headers, ULONG bytes, ULONG headerSize, IoCompletion completion,
                                 bool* wasEmpty) {
  if (headers == nullptr || bytes < sizeof(KSSTREAM_HEADER)) return STATUS_INVALID_BUFFER_SIZE;
  auto* list = static_cast<PUCHAR>(headers);
  auto request = std::make_shared<Request>();
  request->userHeaders = list;
  request->information = bytes;
  request->completion = std::move(completion);
  std::vector<Frame> incoming;
  for (ULONG offset = 0; offset < bytes;) {
    KSSTREAM_HEADER header;
    if (bytes - offset < sizeof header) return STATUS_INVALID_BUFFER_SIZE;
    std::memcpy(&header, list + offset, sizeof header);
    // Each header is 8-byte aligned in the list and at least as large as the pin's stream headers.
    if (header.Size < sizeof(KSSTREAM_HEADER) || header.Size < headerSize || header.Size % 8 != 0 ||
        header.Size > bytes - offset)
      return STATUS_INVALID_BUFFER_SIZE;
    if (header.Data == nullptr && header.FrameExtent != 0) return STATUS_INVALID_PARAMETER;
    Frame frame;
    frame.request = request;
    frame.userOffset = offset;
    frame.data = static_cast<PUCHAR>(header.Data);
    frame.extent = header.FrameExtent;
    frame.header = std::make_unique<uint8_t[]>(header.Size);
    std::memcpy(frame.header.get(), list + offset, header.Size);
    HeaderOf(frame)->DataUsed = 0;
    incoming.push_back(std::move(frame));
    offset += header.Size;
  }
  request->framesLeft = incoming.size();
  std::lock_guard<std::mutex> guard(lock_);
  *wasEmpty = frames_.empty();
  for (Frame& frame : incoming) frames_.push_back(std::move(frame));
  return STATUS_PENDING;
}

bool StreamQueue::HasFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  return !frames_.empty();
}

void StreamQueue::PointAtFront() {
  Frame& front = frames_.front();
  edge_.Context = nullptr;
  edge_.Pin = &pin_.ks.object;
  edge_.StreamHeader = HeaderOf(front);
  edge_.OffsetIn = KSSTREAM_POINTER_OFFSET{};
  edge_.OffsetOut.Data = front.data + front.used;
  edge_.OffsetOut.Count = front.extent;
  edge_.OffsetOut.Remaining = front.extent - front.used;
  edge_.Offset = &edge_.OffsetOut;
}

// The leading edge leaves the front frame: DataUsed is how far it got, and the header goes back to the application.
void StreamQueue::EjectFront(Completed* completed) {
  Frame& front = frames_.front();
  KSSTREAM_HEADER* header = HeaderOf(front);
  header->DataUsed = front.used;
  std::memcpy(front.request->userHeaders + front.userOffset, front.header.get(), header->Size);
  if (--front.request->framesLeft == 0) completed->push_back(front.request);
  frames_.pop_front();
}

void StreamQueue::Complete(const Completed& completed) {
  for (const std::shared_ptr<Request>& request : completed)
    request->completion(request->status, request->status == STATUS_CANCELLED ? 0 : request->information);
}

void StreamQueue::CancelAll() {
  Completed completed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    while (!frames_.empty()) {
      frames_.front().used = 0;
      frames_.front().request->status = STATUS_CANCELLED;
      EjectFront(&completed);
    }
    locked_ = false;
  }
  Complete(completed);
}

void StreamQueue::PrepareProcessPin(KSPROCESSPIN* processPin) {
  std::lock_guard<std::mutex> guard(lock_);
  processPin->BytesUsed = 0;
  processPin->Terminate = FALSE;
  processPin->Flags = 0;
  if (frames_.empty()) {
    processPin->StreamPointer = nullptr;
    processPin->Data = nullptr;
    processPin->BytesAvailable = 0;
    return;
  }
  if (locked_)
    BugCheck(kPlatformMisuse, "filter processing", "the minidriver left the pin's leading edge locked",
             reinterpret_cast<uintptr_t>(&pin_.ks.object));
  locked_ = true;
  PointAtFront();
  processPin->StreamPointer = &edge_;
  processPin->Data = edge_.OffsetOut.Data;
  processPin->BytesAvailable = edge_.OffsetOut.Remaining;
}

// Only the passes are timed: a frame the minidriver completes with its own stream-pointer calls inside a pass is not,
// as the pass's time is known only once the pass has ended. A pass that found nothing new for the frame (nothing used,
// no end) did no work towards it.
void StreamQueue::FinishProcessPin(KSPROCESSPIN* processPin, uint64_t passNanoseconds) {
  if (processPin->StreamPointer == nullptr) return;
  Completed completed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Frame& front = frames_.front();
    if (processPin->BytesUsed > front.extent - front.used)
      BugCheck(kDriverVerifierDetectedViolation, "filter processing",
               "a process pin's BytesUsed exceeds the bytes that were available", processPin->BytesUsed,
               front.extent - front.used);
    front.used += processPin->BytesUsed;
    if (processPin->BytesUsed != 0 || processPin->Terminate) front.processingNs += passNanoseconds;
    if (processPin->Terminate || front.used == front.extent) {
      // Counted before the application hears of the frame, so that a count read after a completed read includes it.
      if (front.used != 0) pin_.processingTimes.Add(front.processingNs);
      EjectFront(&completed);
    }
    locked_ = false;
  }
  Complete(completed);
}

PKSSTREAM_POINTER StreamQueue::LeadingEdge(KSSTREAM_POINTER_STATE state) {
  std::lock_guard<std::mutex> guard(lock_);
  if (frames_.empty()) return nullptr;
  if (state == KSSTREAM_POINTER_STATE_LOCKED) {
    if (locked_)
      BugCheck(kPlatformMisuse, "KsPinGetLeadingEdgeStreamPointer", "the leading edge is locked already",
               reinterpret_cast<uintptr_t>(&pin_.ks.object));
    locked_ = true;
  }
  PointAtFront();
  return &edge_;
}

NTSTATUS StreamQueue::Lock() {
  std::lock_guard<std::mutex> guard(lock_);
  if (frames_.empty()) return STATUS_DEVICE_NOT_READY;
  locked_ = true;
  PointAtFront();
  return STATUS_SUCCESS;
}

void StreamQueue::Unlock(bool eject) {
  Completed completed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (eject && !frames_.empty()) EjectFront(&completed);
    locked_ = false;
  }
  Complete(completed);
}

NTSTATUS StreamQueue::AdvanceOffsets(ULONG used, bool eject) {
  Completed completed;
  NTSTATUS status = STATUS_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty()) return STATUS_DEVICE_NOT_READY;
    Frame& front = frames_.front();
    if (used > front.extent - front.used)
      BugCheck(kDriverVerifierDetectedViolation, "KsStreamPointerAdvanceOffsets",
               "advancing past the end of the frame", used, front.extent - front.used);
    front.used += used;
    if (eject || front.used == front.extent) EjectFront(&completed);
    if (!frames_.empty()) {
      PointAtFront();
    } else {
      locked_ = false;
      status = STATUS_DEVICE_NOT_READY;
    }
  }
  Complete(completed);
  return status;
}

NTSTATUS StreamQueue::Advance() {
  Completed completed;
  NTSTATUS status = STATUS_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty()) return STATUS_DEVICE_NOT_READY;
    EjectFront(&completed);
    if (!frames_.empty()) {
      PointAtFront();
    } else {
      locked_ = false;
      status = STATUS_DEVICE_NOT_READY;
    }
  }
  Complete(completed);
  return status;
}

}  // namespace platform

namespace {
platform::StreamQueue& QueueOf(PKSSTREAM_POINTER streamPointer, const char* call) {
  if (streamPointer == nullptr) platform::BugCheck(platform::kPlatformMisuse, call, "no stream pointer given");
  return platform::PinRecordOf(streamPointer->Pin, call)->queue;
}
}  // namespace

EXTERN_C PKSSTREAM_POINTER KsPinGetLeadingEdgeStreamPointer(PKSPIN pin, KSSTREAM_POINTER_STATE state) {
  return platform::PinRecordOf(pin, "KsPinGetLeadingEdgeStreamPointer")->queue.LeadingEdge(state);
}

EXTERN_C NTSTATUS KsStreamPointerLock(PKSSTREAM_POINTER streamPointer) {
  return QueueOf(streamPointer, "KsStreamPointerLock").Lock();
}

EXTERN_C void KsStreamPointerUnlock(PKSSTREAM_POINTER streamPointer, BOOLEAN eject) {
  QueueOf(streamPointer, "KsStreamPointerUnlock").Unlock(eject != FALSE);
}

EXTERN_C NTSTATUS KsStreamPointerAdvance(PKSSTREAM_POINTER streamPointer) {
  return QueueOf(streamPointer, "KsStreamPointerAdvance").Advance();
}

EXTERN_C NTSTATUS KsStreamPointerAdvanceOffsets(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                BOOLEAN eject) {
  return QueueOf(streamPointer, "KsStreamPointerAdvanceOffsets").AdvanceOffsets(outUsed, eject != FALSE);
}

EXTERN_C void KsStreamPointerAdvanceOffsetsAndUnlock(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                     BOOLEAN eject) {
  platform::StreamQueue& queue = QueueOf(streamPointer, "KsStreamPointerAdvanceOffsetsAndUnlock");
  queue.AdvanceOffsets(outUsed, eject != FALSE);
  queue.Unlock(false);
}
