#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"

namespace korvale::app {

namespace {

constexpr std::int32_t kBatch = 24;
constexpr std::chrono::milliseconds kBatchStep{10};
constexpr std::chrono::milliseconds kEmptyQueueWait{100};
constexpr std::chrono::milliseconds kPauseStep{10};

// Until the GUI thread has handled `posted` files of the batch. The file that
// completes the batch wakes the dispatcher; the others leave it asleep.
bool waitForBatch(ScanJob& job, std::int32_t posted) {
  job.awaitedInBatch = posted;
  bool handled = job.dispatcherWaitUntil([&] { return job.handledInBatch >= posted; }, kBatchStep);
  job.awaitedInBatch = 0;
  return handled;
}

// Up to 100 ms, but no longer than until the enumerator queues a file or ends.
void waitForQueue(ScanJob& job, std::int64_t taken) {
  job.dispatcherAwaitsQueue = true;
  job.dispatcherWaitUntil([&] { return taken < job.queuedTotal || !job.enumeratorRunning; }, kEmptyQueueWait);
  job.dispatcherAwaitsQueue = false;
}

}  // namespace

void dispatchFiles(std::shared_ptr<ScanJob> job) {
  ThreadEnd end(*job, job->dispatcherRunning);
  std::int32_t posted = 0;  // files posted in the current batch
  std::int64_t taken = 0;   // paths taken from the queue
  for (;;) {
    // The pause holds the dispatcher here, where it holds no lock and nothing
    // half made; a stop ends the job from the pause as it would without one.
    job->dispatcherWaitUntil([&] { return !job->pauseRequested || job->stopRequested; }, kPauseStep);
    if (job->abandoned) break;
    if (!job->enumeratorRunning && taken >= job->queuedTotal) break;
    if (job->stopRequested) break;
    if (taken < job->queuedTotal) {
      std::string path;
      {
        std::lock_guard lock(*queueLock);
        path = job->queue.take();
      }
      ++taken;
      ++posted;
      标签1->postFeedback(std::move(path));
      if (posted == kBatch) {
        if (!waitForBatch(*job, kBatch)) break;
        posted = 0;
        job->handledInBatch = 0;
      }
    } else {
      waitForQueue(*job, taken);
      if (job->abandoned) break;
    }
  }
  if (posted != 0) waitForBatch(*job, posted);
}

}  // namespace korvale::app
