#include <algorithm>
#include <cmath>

#include "app/scan/format_elapsed.h"
#include "app/scan/scan_job.h"
#include "app/core/program_state.h"
#include "app/scan/scan_page.h"
#include "app/core/log_box.h"
#include "app/core/main_window.h"

namespace korvale::app {

namespace {

constexpr std::chrono::milliseconds kTick{1000};
constexpr std::chrono::milliseconds kRecordStep{10};

std::int64_t elapsedMilliseconds(const ScanJob& job) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - job.startTime)
      .count();
}

std::int32_t percentDone(std::int64_t scanned, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(scanned) * 100.0 / static_cast<double>(total)));
}

// The ring and the progress label, as each tick and the end show them.
void showProgress(std::int64_t scanned, std::int64_t total) {
  setRingValue(percentDone(scanned, total));
  标签EX4->setCaption(std::to_string(scanned) + "/" + std::to_string(total));
}

// Never read while the per-file verdict replaces it. Not under countersLock:
// the verdict holds that through a threat's pause, during which the window may
// close and wait for this thread.
std::string currentFileCopy() {
  std::lock_guard lock(currentFileLock);
  return currentFile;
}

void showEnd(ScanJob& job) {
  std::int64_t scanned = job.scanned;
  std::int64_t threats = job.threatsFound;
  std::int64_t total = job.queuedTotal;
  std::string summary = "查杀完毕, 共扫描文件：" + std::to_string(scanned) + ", 发现威胁：" + std::to_string(threats);
  // Files whose reading or cloud lookup the stop ended were not scanned, and
  // the user is told so.
  if (std::int64_t cut = job.cutShort; cut > 0)
    summary += ", 停止时未查完的文件：" + std::to_string(cut) + " (不计入扫描文件)";
  writeLogLine(summary);
  showProgress(scanned, total);
  标签EX2->setCaption("查杀完毕");
  // A job that ends within its first millisecond counts as one millisecond long.
  double seconds = static_cast<double>(std::max<std::int64_t>(elapsedMilliseconds(job), 1)) / 1000.0;
  auto average = static_cast<std::int64_t>(std::floor(static_cast<double>(scanned) / seconds));
  标签EX10->setCaption(std::to_string(average) + " 个/秒");
  标签EX6->setCaption(std::to_string(threats));
  setStartControlsEnabled(true);
}

}  // namespace

void reportScanProgress(std::shared_ptr<ScanJob> job) {
  std::int64_t previous = 0;
  try {
    while (job->dispatcherRunning) {
      // A tick cut short by the end of the dispatcher still shows its update.
      if (!job->waitForTick(kTick)) break;
      std::int64_t scanned = job->scanned;
      showProgress(scanned, job->queuedTotal);
      标签EX2->setCaption(currentFileCopy());
      标签EX10->setCaption(std::to_string(scanned - previous) + " 个/秒");
      标签EX6->setCaption(std::to_string(job->threatsFound.load()));
      标签EX8->setCaption(formatElapsed(static_cast<std::int32_t>(elapsedMilliseconds(*job) / 1000)));
      previous = scanned;
    }
  } catch (...) {
    // A tick that cannot be shown (no memory, for one) ends the ticking; the
    // job's end is still shown and the controls given back once it comes.
    while (job->dispatcherRunning && job->waitForTick(kTick)) {
    }
  }
  // The summary comes after the last threat's row and count, as the tick
  // before it would have let them in.
  if (job->waitForRecords(kRecordStep)) showEnd(*job);
}

}  // namespace korvale::app
