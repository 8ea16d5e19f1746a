// The thread that writes the streams' files, fed by the readers through a bounded queue: a read never waits for the
// disk. A job that does not fit (the queue already holds its byte budget) is refused at once, and the reader counts
// the frame as not written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace capture_tool {

class WriteQueue {
 public:
  // A job writes one piece of one file; false with `error` set when the write failed.
  using Job = std::function<bool(std::string& error)>;

  // Holds at most `budgetBytes` of queued data (a job larger than the budget is taken when the queue is empty).
  explicit WriteQueue(size_t budgetBytes);
  // Runs what is queued, then stops the thread.
  ~WriteQueue();
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // Queues `job`, which holds `bytes` of data; false (the job is dropped) when they do not fit.
  bool Push(Job job, size_t bytes);
  // Waits until every queued job has run.
  void Drain();
  // The first failed job's error; empty while every write succeeded.
  std::string Failure() const;

 private:
  void Run();

  const size_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Job, size_t>> jobs_;
  size_t queuedBytes_ = 0;
  bool busy_ = false;  // a job is running
  bool stopping_ = false;
  std::string failure_;
  std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace capture_tool
