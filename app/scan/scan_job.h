#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvale::app {

// One scan job: its roots, its queue and its counters. Each job has a state
// of its own, so a job started while a stopped one's enumerator still finishes
// its walk shares nothing with it.
struct ScanJob {
  std::vector<std::string> roots;  // a copy of ScanRoots at the start; read only
  std::vector<std::string> queue;  // the job's ScanQueue: under queueLock
  std::atomic<std::int64_t> queuedTotal{0};    // written under queueLock
  std::atomic<std::int64_t> scanned{0};        // written under countersLock
  std::atomic<std::int64_t> threatsFound{0};   // written under countersLock
  std::atomic<std::int32_t> handledInBatch{0};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> pauseRequested{false};
  // The window closes: every wait of the job ends at once and nothing more is shown.
  std::atomic<bool> abandoned{false};
  // enumeratorThread and dispatcherThread: set before the threads start, cleared by each as its last step.
  std::atomic<bool> enumeratorRunning{true};
  std::atomic<bool> dispatcherRunning{true};
  std::chrono::steady_clock::time_point startTime;  // jobStartTicks

  // Waits, in steps of at most `step` and waking at once when notified, until
  // `done` holds; false when the job was abandoned first.
  template <typename Done>
  bool waitUntil(Done done, std::chrono::milliseconds step) {
    std::unique_lock lock(wakeMutex);
    while (!done()) {
      if (abandoned) return false;
      wake.wait_for(lock, step);
    }
    return !abandoned;
  }
  // Waits `duration` or until the job is abandoned; false when abandoned.
  bool sleepFor(std::chrono::milliseconds duration);
  // Wakes the job's waits: a file was handled, a thread ended, the job is abandoned.
  void notify();

 private:
  std::mutex wakeMutex;
  std::condition_variable wake;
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
    job_.notify();
  }

 private:
  ScanJob& job_;
  std::atomic<bool>& running_;
};

// The running or last job (GUI thread), or null before the first one.
std::shared_ptr<ScanJob> currentScanJob();

// Starts a job over ScanRoots (GUI thread); returns at once.
void startScanJob();
// "停止查杀": the job queues nothing more and ends once its posted files are handled.
void requestScanStop();
// "暂停查杀" / "继续查杀": pauses or continues the dispatcher.
void togglePause();
// The main window closes: every job's waits end and its threads return.
void abandonScanJobs();

// The job's threads.
void enumerateFiles(std::shared_ptr<ScanJob> job);
void dispatchFiles(std::shared_ptr<ScanJob> job);
void reportScanProgress(std::shared_ptr<ScanJob> job);

}  // namespace korvale::app
