// The write queue between the readers and the disk: a slow write never holds up the thread that queues, a full queue
// refuses at once, everything queued is written in order, and the first failure is kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tools/capture/write_queue.h"

namespace capture_tool {
namespace {

using std::chrono::seconds;

TEST(WriteQueue, AStalledWriteNeverBlocksTheReaderAndAFullQueueRefusesAtOnce) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> writing{false};
  std::vector<int> order;
  WriteQueue queue(300);
  // The first job stalls like a disk that stopped answering.
  ASSERT_TRUE(queue.Push(
      [&](std::string&) {
        writing = true;
        released.wait();
        order.push_back(0);
        return true;
      },
      100));
  // The reader goes on queueing on its own thread while the write hangs; each Push returns (the test would hang here
  // otherwise) and those past the budget are refused.
  auto reader = std::async(std::launch::async, [&] {
    std::vector<bool> taken;
    for (int n = 1; n <= 4; ++n)
      taken.push_back(queue.Push([&order, n](std::string&) { order.push_back(n); return true; }, 100));
    return taken;
  });
  ASSERT_EQ(reader.wait_for(seconds(60)), std::future_status::ready) << "a Push waited for the stalled write";
  EXPECT_EQ(reader.get(), (std::vector<bool>{true, true, false, false})) << "100 running + 2 x 100 queued fill 300";
  release.set_value();
  queue.Drain();
  EXPECT_TRUE(writing);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "in the order queued";
  EXPECT_TRUE(queue.Push([](std::string&) { return true; }, 300)) << "the budget is free again";
}

TEST(WriteQueue, KeepsTheFirstFailureAndAJobLargerThanTheBudgetRunsAlone) {
  WriteQueue queue(100);
  EXPECT_TRUE(queue.Push([](std::string&) { return true; }, 500)) << "an empty queue takes an oversized job";
  queue.Drain();
  queue.Push([](std::string& error) { error = "writing a failed: No space left on device"; return false; }, 10);
  queue.Push([](std::string& error) { error = "writing b failed"; return false; }, 10);
  queue.Drain();
  EXPECT_EQ(queue.Failure(), "writing a failed: No space left on device");
}

TEST(WriteQueue, StoppingWritesWhatIsQueued) {
  std::atomic<int> written{0};
  {
    WriteQueue queue(1000);
    for (int n = 0; n < 5; ++n)
      queue.Push([&written](std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++written;
        return true;
      }, 10);
  }
  EXPECT_EQ(written, 5);
}

}  // namespace
}  // namespace capture_tool
