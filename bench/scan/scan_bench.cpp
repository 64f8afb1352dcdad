// Speed and memory of whole scan jobs, offscreen, with Cloud off, Learn on and
// Deep off, against `find <root> -type f -exec md5sum {} +` over the same files
// in the same run, as interleaved pairs with a warm page cache.
//
//   scan_bench [--pairs N] [--trees 10k,100k,mz | none] [--full-stores] [folder ...]
//
// The generated trees: 10k and 100k are 10,000 and 100,000 files of 4 KiB, 100
// to a folder, every second one beginning with "MZ" (so the learning engine
// reads it to its end: a 4 KiB file never reaches the regions of slots 10 to
// 12); mz is 100 files of 5 MiB, all beginning with "MZ". Their bytes are
// random, so every probe byte occurs in them. Any folder given is measured the
// same way (for example /usr/share). --full-stores puts 100,000 windows into
// each of the 24 learning stores first.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/scan/scan_job.h"
#include "app/shell/startup.h"
#include "bench/support/bench_support.h"
#include "bench/support/learning_samples.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"

namespace {

using namespace korvale;
using bench::Clock;

constexpr std::size_t StoreWindows = 100000;

struct Target {
  std::string title;
  std::string root;
};

void writeBytes(const std::string& path, const std::string& data) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
}

// `count` files of `size` bytes, 100 to a folder, each with bytes of its own.
// Every `mzEvery`-th file begins with "MZ"; the others begin with "x", so no
// file is taken for an archive.
void makeTree(const std::string& root, int count, std::size_t size, int mzEvery) {
  mkdir(root.c_str(), 0755);
  std::mt19937_64 random(20140822);
  std::string content(size, '\0');
  for (int i = 0; i < count; ++i) {
    std::string folder = root + "/d" + std::to_string(i / 100);
    if (i % 100 == 0) mkdir(folder.c_str(), 0755);
    for (std::size_t at = 0; at < size; at += 8) {
      std::uint64_t word = random();
      for (std::size_t b = 0; b < 8 && at + b < size; ++b) content[at + b] = static_cast<char>(word >> (8 * b));
    }
    content.replace(0, 2, i % mzEvery == 0 ? "MZ" : "xx");
    writeBytes(folder + "/f" + std::to_string(i) + ".bin", content);
  }
}

// 100,000 random windows of each slot's kind in every store, so each lookup
// of a scored file searches a store of 1.4 MB.
void writeFullStores(const std::string& def) {
  std::mt19937 random(99);
  for (const char* kind : {"/Orvund", "/WhiteLrn"}) {
    for (std::size_t slot = 0; slot < 12; ++slot)
      writeBytes(def + kind + std::to_string(slot + 1) + ".def", bench::randomStore(slot, StoreWindows, random));
  }
}

void pumpWhile(const std::function<bool()>& condition) {
  while (condition()) platform::ui::pumpFor(std::chrono::milliseconds(1));
}

bool jobShownAsEnded() { return !按钮EX3->disabled(); }

struct ScanRun {
  double handled = 0;  // until every queued file was counted
  double ended = 0;    // until the summary was shown and the controls came back
  std::int64_t peakBytes = 0;
  std::int64_t files = 0;
};

// A job over an empty folder takes the place of the last one, so the program
// gives up what that one held before the next measurement begins.
void releaseLastJob(const std::string& emptyFolder) {
  ScanRoots = {emptyFolder};
  app::startScanJob();
  pumpWhile([] { return !jobShownAsEnded(); });
  platform::ui::pumpFor(std::chrono::milliseconds(50));  // the last job's threads return
}

ScanRun runScan(const std::string& root, const std::string& emptyFolder) {
  releaseLastJob(emptyFolder);
  ScanRoots = {root};
  bench::resetPeakResident();
  std::int64_t base = bench::residentBytes();
  Clock::time_point start = Clock::now();
  app::startScanJob();
  std::shared_ptr<app::ScanJob> job = app::currentScanJob();
  pumpWhile([&] { return job->dispatcherRunning.load(); });
  ScanRun run;
  run.handled = bench::secondsSince(start);
  pumpWhile([] { return !jobShownAsEnded(); });
  run.ended = bench::secondsSince(start);
  run.peakBytes = bench::peakResidentBytes() - base;
  run.files = job->queuedTotal;
  if (job->scanned != job->queuedTotal) {
    std::fprintf(stderr, "scanned %lld of %lld\n", static_cast<long long>(job->scanned.load()),
                 static_cast<long long>(job->queuedTotal.load()));
  }
  return run;
}

// The memory that queued files hold: the dispatcher is paused at once, the
// enumerator queues the whole tree, and the growth of the heap in use (sampled
// while the enumerator runs, as it gives up its record of seen paths when it
// ends) and of the peak resident memory are shared out over the queued files.
struct QueuedMemory {
  double heapPerFile = 0;
  double residentPerFile = 0;
};

QueuedMemory bytesPerQueuedFile(const std::string& root, const std::string& emptyFolder) {
  releaseLastJob(emptyFolder);
  ScanRoots = {root};
  bench::resetPeakResident();
  std::int64_t base = bench::residentBytes();
  std::int64_t heapBase = bench::heapInUseBytes(), heapPeak = heapBase;
  app::startScanJob();
  app::togglePause();
  std::shared_ptr<app::ScanJob> job = app::currentScanJob();
  pumpWhile([&] {
    heapPeak = std::max(heapPeak, bench::heapInUseBytes());
    return job->enumeratorRunning.load();
  });
  auto files = static_cast<double>(job->queuedTotal);
  QueuedMemory memory{static_cast<double>(heapPeak - heapBase) / files,
                      static_cast<double>(bench::peakResidentBytes() - base) / files};
  app::togglePause();
  pumpWhile([] { return !jobShownAsEnded(); });
  return memory;
}

double runFindMd5sum(const std::string& root) {
  std::string command = "find '" + root + "' -type f -exec md5sum {} + > /dev/null 2>&1";
  return bench::timeSeconds([&] { [[maybe_unused]] int status = std::system(command.c_str()); });
}

void measure(const Target& target, int pairCount, const std::string& emptyFolder) {
  runFindMd5sum(target.root);  // both sides find the files in the page cache
  runScan(target.root, emptyFolder);  // and the engines loaded
  QueuedMemory queued = bytesPerQueuedFile(target.root, emptyFolder);

  std::vector<ScanRun> runs;
  std::vector<bench::Pair> pairs = bench::interleavedPairs(
      pairCount,
      [&] {
        runs.push_back(runScan(target.root, emptyFolder));
        return runs.back().handled;
      },
      [&] { return runFindMd5sum(target.root); });
  std::vector<bench::Pair> endedPairs = pairs;
  std::vector<double> peaks;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    endedPairs[i].ours = runs[i].ended;
    peaks.push_back(static_cast<double>(runs[i].peakBytes) / (1 << 20));
  }
  long long files = runs.empty() ? 0 : static_cast<long long>(runs.front().files);
  std::printf("%s: %lld files, %d pairs (min / median / max)\n", target.title.c_str(), files, pairCount);
  std::printf("  scan, every file handled   %s s\n", bench::formatSpread(bench::oursSpread(pairs), 3).c_str());
  std::printf("  scan, summary shown        %s s\n", bench::formatSpread(bench::oursSpread(endedPairs), 3).c_str());
  std::printf("  find + md5sum              %s s\n", bench::formatSpread(bench::referenceSpread(pairs), 3).c_str());
  std::printf("  ratio handled ÷ md5sum     %s\n", bench::formatSpread(bench::ratioSpread(pairs)).c_str());
  std::printf("  ratio summary ÷ md5sum     %s\n", bench::formatSpread(bench::ratioSpread(endedPairs)).c_str());
  std::printf("  peak memory growth         %s MiB\n", bench::formatSpread(bench::spreadOf(peaks), 1).c_str());
  std::printf("  memory per queued file     %.0f bytes of heap, %.0f bytes resident (the walk done, nothing handed over)\n",
              queued.heapPerFile, queued.residentPerFile);
  std::fflush(stdout);
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

// The positional arguments: every argument that is neither an option nor an option's value.
std::vector<std::string> folders(int argc, char** argv) {
  std::vector<std::string> found;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--pairs" || arg == "--trees") {
      ++i;
    } else if (arg.rfind("--", 0) != 0) {
      found.push_back(arg);
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int pairCount = std::atoi(bench::option(argc, argv, "--pairs", "5").c_str());
  std::vector<std::string> trees = splitList(bench::option(argc, argv, "--trees", "10k,100k,mz"));
  bool fullStores = bench::flag(argc, argv, "--full-stores");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const std::string def = platform::programFolder() + "/Def";
  platform::ensureDirectory(def);
  for (const auto& entry : platform::listFolder(def)) platform::removeFile(def + "/" + entry.name);
  if (fullStores) writeFullStores(def);
  if (!startProgram()) return 1;
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(false);
  std::string stores = fullStores ? "stores of 100,000 windows" : "empty stores";

  const char* temp = std::getenv("TMPDIR");
  std::string base = std::string(temp && *temp ? temp : "/tmp") + "/korvale-scan-bench";
  platform::removeFolderTree(base);
  mkdir(base.c_str(), 0755);
  const std::string empty = base + "/empty";
  mkdir(empty.c_str(), 0755);
  for (const std::string& tree : trees) {
    Target target{"", base + "/" + tree};
    if (tree == "10k" || tree == "100k") {
      int count = tree == "10k" ? 10000 : 100000;
      makeTree(target.root, count, 4096, 2);
      target.title = std::to_string(count) + " x 4 KiB, half MZ, " + stores;
    } else if (tree == "mz") {
      makeTree(target.root, 100, 5 << 20, 1);
      target.title = "100 x 5 MiB, all MZ, " + stores;
    } else {
      continue;
    }
    measure(target, pairCount, empty);
    platform::removeFolderTree(target.root);
  }
  for (const std::string& folder : folders(argc, argv)) measure({folder + ", " + stores, folder}, pairCount, empty);
  platform::removeFolderTree(base);
  for (const auto& entry : platform::listFolder(def)) platform::removeFile(def + "/" + entry.name);
  return finishProgram(0);
}
