// Filter-centric processing: the process control gate, serialised passes of the filter's Process dispatch, the
// process-pin index, and the work item that runs asynchronous attempts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ks.h"

namespace platform {

struct FilterRecord;

class FilterProcessing {
 public:
  explicit FilterProcessing(FilterRecord& filter) : filter_(filter) {}
  FilterProcessing(const FilterProcessing&) = delete;
  FilterProcessing& operator=(const FilterProcessing&) = delete;

  // KsFilterAttemptProcessing. Never blocks: an attempt while a pass runs (or while processing is held, or a
  // hold is waiting) is remembered and runs once the pass (or the hold) ends.
  void Attempt(bool asynchronous);
  // KsFilterAcquireProcessingMutex, and what the class driver takes around changes to the set of process pins and
  // to their queues: waits for a running pass to end and keeps new ones from starting. PASSIVE_LEVEL. A waiting
  // hold gets in before the next pass, however fast attempts arrive.
  void Hold();
  void Release();
  // The filter is closing: no pass starts any more; waits for the running one and the work item.
  void Shutdown();

 private:
  void RunPasses();
  bool BuildIndex();  // false when the gate is closed
  void FinishPins(uint64_t passNanoseconds);
  void ScheduleWorkItem();
  void WorkItemLoop();

  FilterRecord& filter_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool running_ = false;   // a pass is in the minidriver's Process
  bool again_ = false;     // an attempt arrived while it could not run
  bool held_ = false;      // Hold() is in force
  int holdsWaiting_ = 0;   // Hold() calls waiting for the running pass to end
  bool closed_ = false;    // Shutdown() began
  bool workQueued_ = false;
  std::thread::id runner_;  // the thread in the running pass
  std::thread::id holder_;  // the thread holding processing
  std::thread worker_;     // runs asynchronous attempts; started on the first one

  // Built for each pass: one entry per pin id, each with the process pins of that id.
  std::vector<KSPROCESSPIN_INDEXENTRY> index_;
  std::vector<std::vector<PKSPROCESSPIN>> pinsById_;
};

}  // namespace platform
