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
  if (latestJob) latestJob->stopRequested = true;
}

void togglePause() {
  bool pause = 按钮EX10->caption() == "暂停查杀";
  if (latestJob) latestJob->pauseRequested = pause;
  按钮EX10->setCaption(pause ? "继续查杀" : "暂停查杀");
}

void abandonScanJobs() {
  for (const std::weak_ptr<ScanJob>& started : startedJobs) {
    if (std::shared_ptr<ScanJob> job = started.lock()) {
      job->stopRequested = true;
      job->abandoned = true;
      job->notify();
    }
  }
}

}  // namespace korvale::app
