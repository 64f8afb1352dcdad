#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/scan/path_queue.h"

namespace korvale::app {

// One scan job: its roots, its queue and its counters. Each job has a state
// of its own, so a job started while a stopped one's enumerator still finishes
// its walk shares nothing with it.
struct ScanJob {
  std::vector<std::string> roots;  // a copy of ScanRoots at the start; read only
  PathQueue queue;                 // the job's ScanQueue: under queueLock
  std::atomic<std::int64_t> queuedTotal{0};    // written under queueLock
  std::atomic<std::int64_t> scanned{0};        // written under countersLock
  std::atomic<std::int64_t> threatsFound{0};   // written under countersLock
  std::atomic<std::int32_t> handledInBatch{0};
  // Files handed over whose read or cloud lookup the stop cut before a
  // verdict: handled in their batch, but not counted as scanned. Written under
  // countersLock.
  std::atomic<std::int64_t> cutShort{0};
  // Files whose verdict is wholly recorded: counted, and for a threat its row,
  // log line and count added as well. A threat is counted as handled before
  // that, so the summary waits for this to catch up with `scanned`.
  std::atomic<std::int64_t> recorded{0};
  // What the dispatcher waits for, so that only the event it waits for wakes
  // it: the handled count that completes its batch (0 while it posts), and
  // whether it waits for the enumerator to queue a file.
  std::atomic<std::int32_t> awaitedInBatch{0};
  std::atomic<bool> dispatcherAwaitsQueue{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> pauseRequested{false};
  // The window closes: every wait of the job ends at once and nothing more is shown.
  std::atomic<bool> abandoned{false};
  // enumeratorThread and dispatcherThread: set before the threads start, cleared by each as its last step.
  std::atomic<bool> enumeratorRunning{true};
  std::atomic<bool> dispatcherRunning{true};
  std::chrono::steady_clock::time_point startTime;  // jobStartTicks

  // The dispatcher's wait: in steps of at most `step`, and at once when woken,
  // until `done` holds; false when the job was abandoned first.
  template <typename Done>
  bool dispatcherWaitUntil(Done done, std::chrono::milliseconds step) {
    std::unique_lock lock(wakeMutex);
    while (!done()) {
      if (abandoned) return false;
      dispatcherWake.wait_for(lock, step);
    }
    return !abandoned;
  }
  // The statistics thread's wait for its next tick, cut short only by the end
  // of the dispatcher or of the job; false when the job was abandoned.
  bool waitForTick(std::chrono::milliseconds tick);
  // The statistics thread's wait, in steps of at most `step`, until every
  // counted file's verdict is recorded; false when the job was abandoned.
  bool waitForRecords(std::chrono::milliseconds step);

  void wakeDispatcher();
  void wakeStatistics();
  // A thread of the job ended: whoever waits for it looks again.
  void wakeAll();
  // A file was counted: wakes the dispatcher when it completes the batch it waits for.
  void fileHandled();
  // The window closes: the job's waits end.
  void abandon();

 private:
  std::mutex wakeMutex;
  std::condition_variable dispatcherWake;
  std::condition_variable statisticsWake;
};

// Held by the enumerator and the dispatcher for their whole routine: however
// the routine leaves (an exception included), its running flag is cleared and
// the job's waits are woken, so no other thread waits for it for ever.
class ThreadEnd {
 public:
  ThreadEnd(ScanJob& job, std::atomic<bool>& running) : job_(job), running_(running) {}
  ThreadEnd(const ThreadEnd&) = delete;
  ThreadEnd& operator=(const ThreadEnd&) = delete;
  ~ThreadEnd() {
    running_ = false;
    job_.wakeAll();
  }

 private:
  ScanJob& job_;
  std::atomic<bool>& running_;
};

// The running or last job (GUI thread), or null before the first one.
std::shared_ptr<ScanJob> currentScanJob();

// Starts a job over ScanRoots (GUI thread); returns at once.
void startScanJob();
// "停止查杀": the job queues nothing more and ends once its posted files are
// handled; a read of a file of the job ends between two pieces and a cloud
// lookup for it ends while it waits, also while paused, and no lookup begins.
void requestScanStop();
// "暂停查杀" / "继续查杀": pauses or continues the dispatcher and the reading
// of the job's files, which holds between two pieces.
void togglePause();
// The main window closes: every job's waits end and its threads return.
void abandonScanJobs();

// The job's threads.
void enumerateFiles(std::shared_ptr<ScanJob> job);
void dispatchFiles(std::shared_ptr<ScanJob> job);
void reportScanProgress(std::shared_ptr<ScanJob> job);

}  // namespace korvale::app
