// Writing the files on a thread of their own.
#include "tools/capture/write_queue.h"

namespace capture_tool {

WriteQueue::WriteQueue(size_t budgetBytes) : budget_(budgetBytes), thread_([this] { Run(); }) {}

WriteQueue::~WriteQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool WriteQueue::Push(Job job, size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queuedBytes_ + bytes > budget_ && !(jobs_.empty() && queuedBytes_ == 0)) return false;
    jobs_.emplace_back(std::move(job), bytes);
    queuedBytes_ += bytes;
  }
  changed_.notify_all();
  return true;
}

void WriteQueue::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::string WriteQueue::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void WriteQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    auto [job, bytes] = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    const bool written = job(error);
    job = nullptr;  // its data goes before the budget is given back
    lock.lock();
    busy_ = false;
    queuedBytes_ -= bytes;
    if (!written && failure_.empty()) failure_ = error;
    changed_.notify_all();
  }
}

}  // namespace capture_tool
