#include <deque>
#include <unordered_set>

#include "app/scan/scan_job.h"
#include "app/core/program_state.h"
#include "platform/folder_walk.h"

namespace korvale::app {

namespace {

// Queues the files of one folder; false once the job is to stop.
bool queueFiles(ScanJob& job, const std::string& folder, const std::vector<std::string>& names,
                std::unordered_set<std::string>& seenPaths) {
  for (const std::string& name : names) {
    if (job.stopRequested) return false;
    std::string path = platform::joinPath(folder, name);
    // Whole paths, compared exactly: "a.exe" and "A.exe" are two files here,
    // and a path that begins another one is still a path of its own.
    if (!seenPaths.insert(path).second) continue;
    {
      std::lock_guard lock(*queueLock);
      job.queue.push_back(path);
      job.queuedTotal = static_cast<std::int64_t>(job.queue.size());
    }
    job.notify();
  }
  return true;
}

// One root, breadth-first: a folder's files before anything below it.
bool walkRoot(ScanJob& job, const std::string& root, std::unordered_set<std::string>& seenPaths) {
  std::deque<std::string> pendingFolders;
  std::string folder = root;
  // The root is what the user chose, even through a link; below it links to
  // folders are not followed, so no loop can hold the walk.
  platform::FolderLink link = platform::FolderLink::Follow;
  for (;;) {
    platform::FolderLevel listing = platform::listFolderLevel(folder, link);
    link = platform::FolderLink::Refuse;
    if (!queueFiles(job, folder, listing.files, seenPaths)) return false;
    for (const std::string& name : listing.folders) pendingFolders.push_back(platform::joinPath(folder, name));
    if (pendingFolders.empty() || job.stopRequested) return !job.stopRequested;
    folder = std::move(pendingFolders.front());
    pendingFolders.pop_front();
  }
}

}  // namespace

void enumerateFiles(std::shared_ptr<ScanJob> job) {
  ThreadEnd end(*job, job->enumeratorRunning);
  std::unordered_set<std::string> seenPaths;
  for (const std::string& root : job->roots) {
    // An empty root comes from a folder the system cannot tell; it names nothing.
    if (root.empty()) continue;
    if (!walkRoot(*job, root, seenPaths)) break;
  }
}

}  // namespace korvale::app
