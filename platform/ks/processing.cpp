// Filter-centric processing: attempts, the gate, passes over the process-pin index, holds and the work item.
#include "platform/ks/processing.h"

#include <chrono>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"

namespace platform {
namespace {

const KSFILTER_DISPATCH* DispatchOf(FilterRecord& filter) { return filter.ks.object.Descriptor->Dispatch; }

bool ProcessesAtDispatchLevel(FilterRecord& filter) {
  return (filter.ks.object.Descriptor->Flags & KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING) != 0;
}

// Whether a process pin lets the gate open: its state, and a frame at its leading edge unless it needs none.
bool PinReady(PinRecord* pin) {
  const ULONG flags = pin->ks.object.Descriptor->Flags;
  const KSSTATE state = pin->ks.object.DeviceState;
  const bool stateReady = (flags & KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY) != 0 ? state == KSSTATE_RUN
                                                                             : state >= KSSTATE_PAUSE;
  return stateReady && ((flags & KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING) != 0 || pin->queue.HasFrame());
}

}  // namespace

// A synchronous attempt runs in the caller's context: always at PASSIVE_LEVEL, and at DISPATCH_LEVEL only for a
// filter that processes at DISPATCH_LEVEL. Everything else goes to the work item.
void FilterProcessing::Attempt(bool asynchronous) {
  RequireIrqlAtMost(DISPATCH_LEVEL, "KsFilterAttemptProcessing");
  const KSFILTER_DISPATCH* dispatch = DispatchOf(filter_);
  if (dispatch == nullptr || dispatch->Process == nullptr) return;
  if (asynchronous || (KeGetCurrentIrql() == DISPATCH_LEVEL && !ProcessesAtDispatchLevel(filter_))) {
    ScheduleWorkItem();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) return;
    if (running_ || held_ || holdsWaiting_ > 0) {
      again_ = true;
      return;
    }
    running_ = true;
    runner_ = std::this_thread::get_id();
  }
  RunPasses();
}

void FilterProcessing::RunPasses() {
  const KSFILTER_DISPATCH* dispatch = DispatchOf(filter_);
  for (;;) {
    NTSTATUS status = STATUS_PENDING;
    if (BuildIndex()) {
      const KIRQL caller = KeGetCurrentIrql();
      const bool raise = ProcessesAtDispatchLevel(filter_) && caller < DISPATCH_LEVEL;
      if (raise) KfRaiseIrql(DISPATCH_LEVEL);
      using std::chrono::steady_clock;
      const steady_clock::time_point started = steady_clock::now();
      status = dispatch->Process(&filter_.ks.object, index_.data());
      const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() - started);
      if (KeGetCurrentIrql() != (raise ? DISPATCH_LEVEL : caller))
        BugCheck(kIrqlUnexpectedValue, "filter Process dispatch", "returned at another IRQL than it was called at");
      if (raise) KeLowerIrql(caller);
      FinishPins(static_cast<uint64_t>(took.count()));
    }
    std::lock_guard<std::mutex> guard(lock_);
    // STATUS_SUCCESS asks for another pass at once; an attempt made meanwhile asks for one too. A hold that is
    // waiting goes first: the attempt stays remembered and runs when the hold is released.
    if (status == STATUS_SUCCESS) again_ = true;
    const bool more = !closed_ && !held_ && holdsWaiting_ == 0 && again_;
    if (more) {
      again_ = false;
      continue;
    }
    running_ = false;
    runner_ = std::thread::id();
    changed_.notify_all();
    return;
  }
}

bool FilterProcessing::BuildIndex() {
  const KSFILTER_DESCRIPTOR* descriptor = filter_.ks.object.Descriptor;
  const ULONG count = descriptor->PinDescriptorsCount;
  pinsById_.assign(count, {});
  index_.assign(count, KSPROCESSPIN_INDEXENTRY{});
  std::vector<PinRecord*> ready;
  std::lock_guard<std::mutex> guard(filter_.pinsLock);
  for (ULONG id = 0; id < count; ++id) {
    const KSPIN_DESCRIPTOR_EX* pinDescriptor = PinDescriptorOf(descriptor, id);
    const size_t instances = id < filter_.pins.size() ? filter_.pins[id].size() : 0;
    if (instances < pinDescriptor->InstancesNecessary) return false;
    if (id >= filter_.pins.size()) continue;
    for (PinRecord* pin : filter_.pins[id]) {
      if (!pin->processing) continue;  // a pin in STOP neither blocks nor joins the pass
      if (!PinReady(pin)) return false;
      pinsById_[id].push_back(&pin->processPin);
      ready.push_back(pin);
    }
  }
  if (ready.empty()) return false;  // no pin has left STOP: there is nothing to process
  for (PinRecord* pin : ready) pin->queue.PrepareProcessPin(&pin->processPin);
  for (ULONG id = 0; id < count; ++id)
    index_[id] = KSPROCESSPIN_INDEXENTRY{pinsById_[id].data(), static_cast<ULONG>(pinsById_[id].size())};
  return true;
}

// One Process call serves every process pin, and how it shared its time between them only the minidriver knows: each
// pin whose frame the pass advanced or ended is given the whole pass, so that a pin's figure is the time its frame
// waited on the minidriver (an upper bound of its own share), never a split the class driver would have to invent.
void FilterProcessing::FinishPins(uint64_t passNanoseconds) {
  for (const std::vector<PKSPROCESSPIN>& pins : pinsById_)
    for (PKSPROCESSPIN processPin : pins)
      PinRecordOf(processPin->Pin, "filter processing")->queue.FinishProcessPin(processPin, passNanoseconds);
}

void FilterProcessing::Hold() {
  RequireIrqlAtMost(APC_LEVEL, "KsFilterAcquireProcessingMutex");
  std::unique_lock<std::mutex> guard(lock_);
  if (running_ && runner_ == std::this_thread::get_id())
    BugCheck(kPlatformMisuse, "KsFilterAcquireProcessingMutex", "taking the processing mutex inside the Process dispatch");
  if (held_ && holder_ == std::this_thread::get_id())
    BugCheck(kPlatformMisuse, "KsFilterAcquireProcessingMutex", "the processing mutex is not recursive");
  ++holdsWaiting_;
  changed_.wait(guard, [&] { return !running_ && !held_; });
  --holdsWaiting_;
  held_ = true;
  holder_ = std::this_thread::get_id();
}

void FilterProcessing::Release() {
  bool pending;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!held_ || holder_ != std::this_thread::get_id())
      BugCheck(kPlatformMisuse, "KsFilterReleaseProcessingMutex", "releasing a processing mutex this thread does not hold");
    held_ = false;
    holder_ = std::thread::id();
    pending = again_ && !closed_;
    again_ = false;
    changed_.notify_all();
  }
  if (pending) ScheduleWorkItem();
}

void FilterProcessing::Shutdown() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    closed_ = true;
    again_ = false;
    changed_.notify_all();
    changed_.wait(guard, [&] { return !running_; });
  }
  if (worker_.joinable()) worker_.join();
}

void FilterProcessing::ScheduleWorkItem() {
  std::lock_guard<std::mutex> guard(lock_);
  if (closed_) return;
  workQueued_ = true;
  if (!worker_.joinable()) worker_ = std::thread(&FilterProcessing::WorkItemLoop, this);
  changed_.notify_all();
}

void FilterProcessing::WorkItemLoop() {
  PoolOwnerScope charge(PoolOwnerOfDevice(filter_.device));
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return workQueued_ || closed_; });
      if (closed_) return;
      workQueued_ = false;
    }
    Attempt(false);
  }
}

}  // namespace platform

EXTERN_C void KsFilterAttemptProcessing(PKSFILTER filter, BOOLEAN asynchronous) {
  platform::FilterRecord* record = platform::FilterRecordOf(filter, "KsFilterAttemptProcessing");
  ++record->minidriverAttempts;
  record->processing.Attempt(asynchronous != FALSE);
}

EXTERN_C void KsFilterAcquireProcessingMutex(PKSFILTER filter) {
  platform::FilterRecordOf(filter, "KsFilterAcquireProcessingMutex")->processing.Hold();
}

EXTERN_C void KsFilterReleaseProcessingMutex(PKSFILTER filter) {
  platform::FilterRecordOf(filter, "KsFilterReleaseProcessingMutex")->processing.Release();
}
