// The program's worker threads: an exception that leaves a routine ends its
// thread, never the program, and the thread is still joined at the end.
#include "app/core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace korvale {
namespace {

TEST(WorkerThreads, AnExceptionLeavingARoutineEndsOnlyItsThread) {
  std::atomic<int> cleanedUp{0};
  std::atomic<std::uint64_t> handle{0};
  struct CleanUp {
    std::atomic<int>& count;
    ~CleanUp() { ++count; }
  };
  startWorkerThread([&] {
    CleanUp end{cleanedUp};
    throw std::bad_alloc();
  });
  startWorkerThread(
      [&] {
        CleanUp end{cleanedUp};
        throw std::runtime_error("a fault in a routine");
      },
      &handle);
  EXPECT_NE(handle.load(), 0u);
  stopWorkerThreads();  // returns only once both have ended and are joined
  EXPECT_EQ(cleanedUp, 2);

  std::atomic<bool> ran{false};
  startWorkerThread([&] { ran = true; });
  stopWorkerThreads();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace korvale
