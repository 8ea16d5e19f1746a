// A deadline on each step of a scenario: a step that does not finish in time ends the run with a message naming
// the scenario, the step and the cycle, rather than hanging until the test runner kills the test without a word.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

class StepWatchdog {
 public:
  // `context` is added to the message (the seed of a seeded scenario, for instance).
  explicit StepWatchdog(std::string scenario, std::string context = {},
                        std::chrono::seconds limit = std::chrono::seconds(120));
  ~StepWatchdog();
  StepWatchdog(const StepWatchdog&) = delete;
  StepWatchdog& operator=(const StepWatchdog&) = delete;

  // A new step begins; its deadline runs from now.
  void Step(const std::string& name, int cycle = 0);
  // The current step, as "step \"stop\", cycle 12", for failure messages.
  std::string Where() const;

 private:
  void Watch();

  const std::string scenario_;
  const std::string context_;
  const std::chrono::seconds limit_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::string step_ = "setup";
  int cycle_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace reliability
