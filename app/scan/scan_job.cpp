#include "app/scan/scan_job.h"

#include "app/scan/scan_locks.h"
#include "app/scan/scan_page.h"
#include "app/scan/scan_roots.h"

namespace korvale::app {

std::recursive_mutex countersLock;
std::recursive_mutex queueLock;
std::recursive_mutex learnLock;

namespace {

std::shared_ptr<ScanJob> latestJob;               // GUI thread
std::vector<std::shared_ptr<ScanJob>> liveJobs;  // GUI thread: jobs whose threads are not joined yet

bool finished(const ScanJob& job) {
  return !job.enumeratorRunning && !job.dispatcherRunning && !job.statisticsRunning;
}

void join(ScanJob& job) {
  for (std::thread* thread : {&job.enumerator, &job.dispatcher, &job.statistics}) {
    if (thread->joinable()) thread->join();
  }
}

// Joins the threads of earlier jobs that have ended; a stopped job's
// enumerator may still be on its way out and is joined later.
void reapEndedJobs() {
  std::erase_if(liveJobs, [](const std::shared_ptr<ScanJob>& job) {
    if (!finished(*job)) return false;
    join(*job);
    return true;
  });
}

}  // namespace

bool ScanJob::sleepFor(std::chrono::milliseconds duration) {
  auto deadline = std::chrono::steady_clock::now() + duration;
  std::unique_lock lock(wakeMutex);
  while (!abandoned && std::chrono::steady_clock::now() < deadline) wake.wait_until(lock, deadline);
  return !abandoned;
}

void ScanJob::notify() {
  { std::lock_guard lock(wakeMutex); }
  wake.notify_all();
}

std::shared_ptr<ScanJob> currentScanJob() { return latestJob; }

void startScanJob() {
  reapEndedJobs();
  auto job = std::make_shared<ScanJob>();
  job->roots = ScanRoots;
  scanControls().超级列表框EX1->deleteAllRows();
  scanControls().标签EX2->setCaption("正在初始化...");
  job->startTime = std::chrono::steady_clock::now();
  setStartControlsEnabled(false);
  latestJob = job;
  writeLogLine("  开始查杀文件");
  liveJobs.push_back(job);
  job->enumerator = std::thread(enumerateFiles, job);
  job->dispatcher = std::thread(dispatchFiles, job);
  job->statistics = std::thread(reportScanProgress, job);
}

void requestScanStop() {
  if (latestJob) latestJob->stopRequested = true;
}

void togglePause() {
  ui::Button& button = *scanControls().按钮EX10;
  bool pause = button.caption() == "暂停查杀";
  if (latestJob) latestJob->pauseRequested = pause;
  button.setCaption(pause ? "继续查杀" : "暂停查杀");
}

void endScanJobs() {
  for (const std::shared_ptr<ScanJob>& job : liveJobs) {
    job->stopRequested = true;
    job->abandoned = true;
    job->notify();
  }
  for (const std::shared_ptr<ScanJob>& job : liveJobs) join(*job);
  liveJobs.clear();
}

}  // namespace korvale::app
