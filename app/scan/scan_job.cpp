#include "app/scan/scan_job.h"

#include "app/scan/scan_page.h"
#include "app/core/log_box.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/worker_threads.h"

namespace korvale::app {

namespace {

std::shared_ptr<ScanJob> latestJob;                // GUI thread
std::vector<std::weak_ptr<ScanJob>> startedJobs;  // GUI thread: jobs whose threads may still run

}  // namespace

bool ScanJob::waitForTick(std::chrono::milliseconds tick) {
  std::unique_lock lock(wakeMutex);
  statisticsWake.wait_for(lock, tick, [&] { return abandoned || !dispatcherRunning; });
  return !abandoned;
}

bool ScanJob::waitForRecords(std::chrono::milliseconds step) {
  std::unique_lock lock(wakeMutex);
  while (!abandoned && recorded < scanned) statisticsWake.wait_for(lock, step);
  return !abandoned;
}

// The flag or count that a waiter tests is written before the wake; taking the
// mutex between the two makes sure the waiter either sees it before it sleeps
// or is already asleep when the notification comes.
void ScanJob::wakeDispatcher() {
  { std::lock_guard lock(wakeMutex); }
  dispatcherWake.notify_one();
}

void ScanJob::wakeStatistics() {
  { std::lock_guard lock(wakeMutex); }
  statisticsWake.notify_one();
}

void ScanJob::wakeAll() {
  wakeDispatcher();
  wakeStatistics();
}

void ScanJob::fileHandled() {
  // The dispatcher publishes the count it waits for before it tests the count
  // under the mutex, so one of the two sides always sees the other.
  if (++handledInBatch == awaitedInBatch) wakeDispatcher();
}

void ScanJob::abandon() {
  stopRequested = true;
  abandoned = true;
  wakeAll();
}

std::shared_ptr<ScanJob> currentScanJob() { return latestJob; }

void startScanJob() {
  auto job = std::make_shared<ScanJob>();
  job->roots = ScanRoots;
  超级列表框EX1->deleteAllRows();
  标签EX2->setCaption("正在初始化...");
  job->startTime = std::chrono::steady_clock::now();
  setStartControlsEnabled(false);
  {
    std::lock_guard lock(currentFileLock);
    currentFile = "正在初始化...";
  }
  latestJob = job;
  writeLogLine("开始查杀文件");
  std::erase_if(startedJobs, [](const std::weak_ptr<ScanJob>& started) { return started.expired(); });
  startedJobs.push_back(job);
  startWorkerThread([job] { enumerateFiles(job); });
  startWorkerThread([job] { dispatchFiles(job); });
  startWorkerThread([job] { reportScanProgress(job); });
}

void requestScanStop() {
  if (!latestJob) return;
  latestJob->stopRequested = true;
  latestJob->wakeDispatcher();
}

void togglePause() {
  bool pause = 按钮EX10->caption() == "暂停查杀";
  if (latestJob) {
    latestJob->pauseRequested = pause;
    latestJob->wakeDispatcher();
  }
  按钮EX10->setCaption(pause ? "继续查杀" : "暂停查杀");
}

void abandonScanJobs() {
  for (const std::weak_ptr<ScanJob>& started : startedJobs) {
    if (std::shared_ptr<ScanJob> job = started.lock()) job->abandon();
  }
}

}  // namespace korvale::app
