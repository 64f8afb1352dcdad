// The program's worker threads: an exception that leaves a routine ends its
// thread, never the program, and the thread is still joined at the end.
#include "app/core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "tests/support/wait_until.h"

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

int threadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// The display going away makes the toolkit call exit() in the middle of a run,
// with threads that have ended but are not joined yet and threads that still
// run: the process ends with that status, it is not aborted.
TEST(WorkerThreads, ExitDuringARunEndsWithItsStatus) {
  EXPECT_EXIT(
      {
        static std::atomic<bool> release{false};
        startWorkerThread([] {
          while (!release.load()) std::this_thread::yield();
        });
        // A later start joins the threads that have ended, so this one stays unjoined.
        const int before = threadCount();
        startWorkerThread([] {});
        if (!test::waitUntil([&] { return threadCount() == before; }, std::chrono::seconds(10)))
          std::exit(10);  // the thread never ended
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace korvale
