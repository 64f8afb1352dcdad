#include "app/scan/evaluate_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "app/scan/scan_job.h"
#include "app/scan/scan_page.h"
#include "app/scan/verdict.h"
#include "app/core/engine_call.h"
#include "app/core/late_bound_imports.h"
#include "app/core/log_box.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/wait_pumping.h"
#include "platform/file_io.h"
#include "platform/long_path.h"
#include "platform/ui/gui_thread.h"

namespace korvale::app {

namespace {

bool isArchive(const std::string& path) {
  char head[4] = {};
  std::size_t length = 0;
  platform::InputFile file(path);
  if (file.isOpen()) length = file.read(head, sizeof head);
  return (length == 4 && std::memcmp(head, "Rar!", 4) == 0) ||
         (length >= 2 && (std::memcmp(head, "PK", 2) == 0 || std::memcmp(head, "7z", 2) == 0));
}

using Lock = std::shared_ptr<std::recursive_mutex>;

// Counts a file as handled; with a path it also becomes the current file. A
// threat's verdict is recorded only once its row and count are in.
void countFile(std::recursive_mutex& counters, ScanJob* job, const std::string* path, bool threat = false) {
  std::lock_guard lock(counters);
  if (path) {
    std::lock_guard current(currentFileLock);
    currentFile = *path;
  }
  if (!job) return;
  ++job->scanned;
  job->fileHandled();
  if (!threat) ++job->recorded;
}

// A file whose read or cloud lookup the stop cut: handled in its batch, so
// the job can end, but neither scanned nor the current file.
void countCutShort(std::recursive_mutex& counters, ScanJob* job) {
  std::lock_guard lock(counters);
  if (!job) return;
  ++job->cutShort;
  job->fileHandled();
}

// Deep is read once the cloud has answered: the lookup dispatches messages, and
// a box changed meanwhile counts for this file. A lookup that the stop cut
// answers the safe verdict, which says nothing of the file: the caller looks
// at the read.
VerdictText cloudVerdict(const Md5Text& md5, bool cloud, ScanRead* read) {
  if (!cloud) return SafeVerdict;
  VerdictText verdict = call查杀病毒(md5, read);
  if (!deepOn() && verdict.find(SuspiciousType) != std::string::npos) return SafeVerdict;
  return verdict;
}

// No verdict when the stop cut the scoring: the score of part of a file says nothing.
std::optional<VerdictText> learningVerdict(std::recursive_mutex& learning, const std::string& path,
                                           VerdictText verdict, bool learn, ScanRead* read) {
  VerdictClass kind = classifyVerdict(verdict);
  if (kind == VerdictClass::Safe) {
    if (!learn) return SafeVerdict;
    std::lock_guard lock(learning);
    std::int32_t score = call学习引擎(path, ScoreFile, deepOn() ? 1 : 0, read);
    if (read && read->cut) return std::nullopt;
    return verdictFromScore(score);
  }
  if (kind == VerdictClass::Virus && learn) {
    // What the cloud knows as a virus teaches the learning engine. A cut learn
    // changes nothing, and the cloud's verdict of the whole file stands.
    std::lock_guard lock(learning);
    call学习引擎(path, LearnMalicious, 0, read);
  }
  return verdict;
}

// The result row, the log line and the pause; countersLock is held.
void reportThreat(ScanJob* job, const std::string& path, const VerdictText& verdict) {
  std::vector<std::string> fields = splitVerdict(verdict);
  fields.resize(std::max<std::size_t>(fields.size(), 3));
  ui::ListView& results = *超级列表框EX1;
  int row = results.addRow();
  results.setCell(row, 1, path);
  results.setCell(row, 2, fields[1]);
  results.setCell(row, 3, fields[0]);
  results.setCell(row, 4, riskCell(fields[2]));
  results.setCell(row, 5, "未处理");
  results.refresh();
  writeLogLine("发现" + fields[1] + "：" + path);
  if (job) {
    ++job->threatsFound;
    ++job->recorded;
  }
  waitPumping(100, Milliseconds);
}

}  // namespace

void evaluateFile(const std::string& path) {
  platform::ui::dispatchPendingMessages();
  // Held for the whole evaluation: the window may close while it dispatches
  // messages, and the locks go with the window. A file that arrives after the
  // close is dropped.
  Lock counters = countersLock;
  Lock learning = learnLock;
  if (!counters || !learning) return;
  // The job that posted the file; it cannot end before the file is counted.
  std::shared_ptr<ScanJob> job = currentScanJob();
  std::optional<ScanRead> jobRead;
  if (job) jobRead = ScanRead{path, &job->pauseRequested, &job->stopRequested};
  ScanRead* read = jobRead ? &*jobRead : nullptr;
  // Nothing of a file is read while its job is paused, also when it arrives
  // nested in a read that the pause holds.
  if (read) holdWhilePaused(*read);
  // The engines get a path they can open, also for a file beyond the path
  // limit; the row and the log show the file's own path.
  const platform::OpenablePath openable(path);
  if (isArchive(openable.path())) {
    countFile(*counters, job.get(), nullptr);
    return;
  }
  Md5Text md5 = call打开型_取文件MD5(openable.path(), read);
  if (read && read->cut) {
    countCutShort(*counters, job.get());
    return;
  }
  std::transform(md5.begin(), md5.end(), md5.begin(), [](unsigned char c) { return std::tolower(c); });
  if (md5 == ownMd5 || md5 == EmptyDataMd5) {
    countFile(*counters, job.get(), nullptr);
    return;
  }
  VerdictText cloud = cloudVerdict(md5, cloudOn(), read);
  if (read && read->cut) {
    countCutShort(*counters, job.get());
    return;
  }
  std::optional<VerdictText> verdict = learningVerdict(*learning, openable.path(), cloud, learnOn(), read);
  if (!verdict) {
    countCutShort(*counters, job.get());
    return;
  }

  std::lock_guard lock(*counters);
  bool threat = classifyVerdict(*verdict) != VerdictClass::Safe;
  countFile(*counters, job.get(), &path, threat);
  if (threat) reportThreat(job.get(), path, *verdict);
}

}  // namespace korvale::app
