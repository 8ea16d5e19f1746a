// The step watchdog: one thread per scenario that ends the run when a step overruns its deadline.
#include "tests/reliability/step_watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace reliability {

StepWatchdog::StepWatchdog(std::string scenario, std::string context, std::chrono::seconds limit)
    : scenario_(std::move(scenario)), context_(std::move(context)), limit_(limit),
      deadline_(std::chrono::steady_clock::now() + limit) {
  watcher_ = std::thread([this] { Watch(); });
}

StepWatchdog::~StepWatchdog() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    done_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void StepWatchdog::Step(const std::string& name, int cycle) {
  std::lock_guard<std::mutex> guard(lock_);
  step_ = name;
  cycle_ = cycle;
  deadline_ = std::chrono::steady_clock::now() + limit_;
}

std::string StepWatchdog::Where() const {
  std::lock_guard<std::mutex> guard(lock_);
  return "step \"" + step_ + "\", cycle " + std::to_string(cycle_);
}

void StepWatchdog::Watch() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!done_) {
    if (changed_.wait_until(guard, deadline_, [this] { return done_; })) return;
    if (std::chrono::steady_clock::now() < deadline_) continue;  // the step changed meanwhile
    std::fprintf(stderr, "HANG: scenario \"%s\", step \"%s\", cycle %d did not finish within %lld s%s%s\n",
                 scenario_.c_str(), step_.c_str(), cycle_, static_cast<long long>(limit_.count()),
                 context_.empty() ? "" : "; ", context_.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
}

}  // namespace reliability
