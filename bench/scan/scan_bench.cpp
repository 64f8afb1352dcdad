// Speed of a whole scan job, offscreen, against md5sum over the same files in
// the same run: Cloud off, Learn on, empty learning stores.
//   scan_bench [small-file count] [large-file count]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// `count` files of `size` bytes, 100 to a folder, each with its own bytes.
void makeTree(const std::string& root, int count, std::size_t size) {
  mkdir(root.c_str(), 0755);
  std::string content(size, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < count; ++i) {
    std::string folder = root + "/d" + std::to_string(i / 100);
    if (i % 100 == 0) mkdir(folder.c_str(), 0755);
    for (std::size_t at = 0; at < size; at += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (std::size_t b = 0; b < 8 && at + b < size; ++b) content[at + b] = static_cast<char>(state >> (8 * b));
    }
    korvale::platform::replaceFile(folder + "/f" + std::to_string(i) + ".bin", content);
  }
}

double runScan(const std::string& root) {
  using namespace korvale;
  ScanRoots = {root};
  Clock::time_point start = Clock::now();
  app::startScanJob();
  std::shared_ptr<app::ScanJob> job = app::currentScanJob();
  while (job->dispatcherRunning) platform::ui::pumpFor(std::chrono::milliseconds(1));
  double seconds = secondsSince(start);
  // The statistics thread ends the job at its next tick.
  while (按钮EX3->disabled()) platform::ui::pumpFor(std::chrono::milliseconds(5));
  if (job->scanned != job->queuedTotal) std::fprintf(stderr, "scanned %lld of %lld\n",
                                                      static_cast<long long>(job->scanned.load()),
                                                      static_cast<long long>(job->queuedTotal.load()));
  return seconds;
}

double runMd5sum(const std::string& root) {
  std::string command = "find '" + root + "' -type f -exec md5sum {} + > /dev/null";
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "md5sum failed\n");
  return secondsSince(start);
}

void measure(const std::string& root, int count, std::size_t size) {
  std::string name = std::to_string(count) + " x " + std::to_string(size / 1024) + " KiB";
  makeTree(root, count, size);
  runMd5sum(root);  // both runs find the files in the page cache
  double scan = runScan(root);
  double md5 = runMd5sum(root);
  double megabytes = static_cast<double>(count) * static_cast<double>(size) / 1e6;
  std::printf("%-22s scan %8.3f s %9.0f files/s %8.1f MB/s | md5sum %7.3f s %9.0f files/s %8.1f MB/s | scan/md5sum time %.2f\n",
              name.c_str(), scan, count / scan, megabytes / scan, md5, count / md5, megabytes / md5, scan / md5);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvale;
  int small = argc > 1 ? std::atoi(argv[1]) : 10000;
  int large = argc > 2 ? std::atoi(argv[2]) : 200;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Empty learning stores: nothing learned before the run.
  for (const auto& entry : platform::listFolder(platform::programFolder() + "/Def")) {
    platform::removeFile(platform::programFolder() + "/Def/" + entry.name);
  }
  if (!startProgram()) return 1;
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(false);
  const char* temp = std::getenv("TMPDIR");
  std::string base = std::string(temp && *temp ? temp : "/tmp") + "/korvale-scan-bench";
  platform::removeFolderTree(base);
  mkdir(base.c_str(), 0755);
  measure(base + "/small", small, 4096);
  measure(base + "/large", large, 5 * 1024 * 1024);
  platform::removeFolderTree(base);
  return finishProgram(0);
}
