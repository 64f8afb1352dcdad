#include "app/scan/scan_job.h"
#include "app/scan/seen_paths.h"
#include "app/core/program_state.h"
#include "platform/folder_walk.h"

namespace korvale::app {

namespace {

// Queues one file; false once the job is to stop.
bool queueFile(ScanJob& job, const std::string& path, SeenPaths& seenPaths) {
  if (job.stopRequested) return false;
  // Whole paths, compared exactly: "a.exe" and "A.exe" are two files here,
  // and a path that begins another one is still a path of its own.
  if (!seenPaths.insert(path)) return true;
  {
    std::lock_guard lock(*queueLock);
    job.queue.push(path);
    ++job.queuedTotal;
  }
  // The dispatcher publishes that it waits before it tests queuedTotal.
  if (job.dispatcherAwaitsQueue) job.wakeDispatcher();
  return true;
}

// One root, breadth-first: a folder's files before anything below it. The
// queue holds full paths, also those beyond the system's path limit; the
// per-file verdict opens such a file through a handle of its folder.
bool walkRoot(ScanJob& job, const std::string& root, SeenPaths& seenPaths) {
  return platform::walkFolderTree(
      root, [&](const platform::WalkedFile& file) { return queueFile(job, file.path, seenPaths); },
      [&] { return !job.stopRequested; });
}

}  // namespace

void enumerateFiles(std::shared_ptr<ScanJob> job) {
  ThreadEnd end(*job, job->enumeratorRunning);
  SeenPaths seenPaths;
  for (const std::string& root : job->roots) {
    // An empty root comes from a folder the system cannot tell; it names nothing.
    if (root.empty()) continue;
    if (!walkRoot(*job, root, seenPaths)) break;
  }
}

}  // namespace korvale::app
