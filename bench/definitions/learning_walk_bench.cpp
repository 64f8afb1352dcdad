// Speed of "黑文件学习" over a folder of synthetic learnable files, offscreen,
// against the reference of the walk's own pauses in the same run: the same
// number of waitPumping(10 ms) calls and nothing else. Interleaved pairs, once
// with empty stores and once with 100,000 windows in every store. What the
// time beyond the pauses is made of shows beside it: the same engine calls
// made one after the other, without the walk. It works in its own folder
// ("Def" there is emptied); run it from a release build. Last, the floor that
// the disk sets for the saves alone.
//   learning_walk_bench [files] [pairs]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/wait_pumping.h"
#include "app/definitions/learning_commands.h"
#include "app/shell/startup.h"
#include "bench/support/learning_samples.h"
#include "common/texts.h"
#include "engines/learning/slot_table.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"

namespace {

using namespace korvale;
using Clock = std::chrono::steady_clock;

using orvund::ProbeTable;
using orvund::RegionMultiplier;
constexpr std::size_t StoreWindows = 100000;
constexpr std::size_t FileLength = 24576;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// An "MZ" file with one probe in each slot's region: twelve windows of its own.
std::string learnableFile(std::mt19937& random) {
  std::string bytes = bench::probeFreeBytes(FileLength, random);
  bytes.replace(0, 2, "MZ");
  for (std::size_t slot = 0; slot < 12; ++slot)
    bytes.replace(13 + 2048 * RegionMultiplier[slot] + 5, ProbeTable[slot].size(), ProbeTable[slot]);
  return bytes;
}

void makeFolder(const std::string& folder, int count) {
  platform::removeFolderTree(folder);
  platform::ensureDirectory(folder);
  std::mt19937 random(1);
  for (int i = 0; i < count; ++i) platform::replaceFile(folder + "/f" + std::to_string(i) + ".exe", learnableFile(random));
}

// Empty stores, or 100,000 windows ending in their slot's probe byte in each of the 24.
void setStores(bool full) {
  std::string def = platform::programFolder() + "/Def";
  for (const auto& entry : platform::listFolder(def)) platform::removeFile(def + "/" + entry.name);
  if (full) {
    std::mt19937 random(2);
    for (const char* stem : {"/Orvund", "/WhiteLrn"}) {
      for (std::size_t slot = 0; slot < 12; ++slot)
        platform::replaceFile(def + stem + std::to_string(slot + 1) + ".def", bench::randomStore(slot, StoreWindows, random));
    }
  }
  call学习初始化();
}

double timeWalk(const std::string& folder) {
  platform::ui::testing::queuePath(folder);
  Clock::time_point start = Clock::now();
  app::learnFromFolder(app::BlackFileCommand);
  return secondsSince(start);
}

double timeEngineCalls(const std::string& folder, int count) {
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) call学习引擎(folder + "/f" + std::to_string(i) + ".exe", LearnMalicious, 0);
  return secondsSince(start);
}

double timePauses(int count) {
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) waitPumping(10, Milliseconds);
  return secondsSince(start);
}

struct Spread {
  double min, median, max;
};

Spread spreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

void measure(const char* name, bool fullStores, const std::string& folder, int files, int pairs) {
  std::vector<double> ratios, beyondMs, filesPerSecond, engineMs;
  for (int pair = 0; pair < pairs; ++pair) {
    setStores(fullStores);
    double walk = timeWalk(folder);
    double pauses = timePauses(files);
    setStores(fullStores);
    double engine = timeEngineCalls(folder, files);
    ratios.push_back(walk / pauses);
    beyondMs.push_back((walk - pauses) * 1000.0 / files);
    filesPerSecond.push_back(files / walk);
    engineMs.push_back(engine * 1000.0 / files);
  }
  Spread ratio = spreadOf(ratios), beyond = spreadOf(beyondMs), rate = spreadOf(filesPerSecond),
         alone = spreadOf(engineMs);
  std::printf("%-12s files/s %6.1f %6.1f %6.1f | ms per file beyond the pause %7.2f %7.2f %7.2f | "
              "walk/pauses %5.2f %5.2f %5.2f | of which the engine call alone %7.2f %7.2f %7.2f ms"
              "   (min median max of %d pairs)\n",
              name, rate.min, rate.median, rate.max, beyond.min, beyond.median, beyond.max, ratio.min, ratio.median,
              ratio.max, alone.min, alone.median, alone.max, pairs);
  std::fflush(stdout);
}

// What this disk allows for the saves alone: the twelve files that one learn
// call leaves (each 14 bytes longer than at the call before) replaced in one
// flushed batch as the engine does, against the same files written and renamed
// without any flush, and against one 14-byte file written and flushed, the
// least that keeping a file safe from a crash costs here. In a folder of its
// own beside "Def".
void writeUnflushed(const std::string& path, const std::string& data) {
  std::string temp = path + ".unflushed";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
  close(fd);
  rename(temp.c_str(), path.c_str());
}

double timeSaves(const std::string& folder, std::size_t startBytes, int calls, bool flushed) {
  std::vector<std::string> stores(12, std::string(startBytes, 'x'));
  std::vector<platform::FileReplacement> batch;
  for (int slot = 0; slot < 12; ++slot) batch.push_back({folder + "/s" + std::to_string(slot), {}});
  Clock::time_point start = Clock::now();
  for (int call = 0; call < calls; ++call) {
    for (int slot = 0; slot < 12; ++slot) {
      stores[slot].append(14, static_cast<char>(call));
      batch[slot].data = stores[slot];
      if (!flushed) writeUnflushed(batch[slot].path, stores[slot]);
    }
    if (flushed) platform::replaceFilesTogether(batch);
  }
  return secondsSince(start);
}

double timeOneFlush(const std::string& folder, int calls) {
  Clock::time_point start = Clock::now();
  for (int call = 0; call < calls; ++call) platform::replaceFile(folder + "/one", std::string(14, static_cast<char>(call)));
  return secondsSince(start);
}

void measureSaveFloor(const char* name, std::size_t storeBytes, int calls, int pairs) {
  const std::string folder = platform::programFolder() + "/save-floor";
  std::vector<double> flushedMs, unflushedMs, oneMs;
  for (int pair = 0; pair < pairs; ++pair) {
    platform::removeFolderTree(folder);
    platform::ensureDirectory(folder);
    flushedMs.push_back(timeSaves(folder, storeBytes, calls, true) * 1000.0 / calls);
    unflushedMs.push_back(timeSaves(folder, storeBytes, calls, false) * 1000.0 / calls);
    oneMs.push_back(timeOneFlush(folder, calls) * 1000.0 / calls);
  }
  platform::removeFolderTree(folder);
  Spread flushed = spreadOf(flushedMs), unflushed = spreadOf(unflushedMs), one = spreadOf(oneMs);
  std::printf("%-12s saves alone, ms per call: twelve files in a flushed batch %7.2f %7.2f %7.2f | "
              "unflushed %7.2f %7.2f %7.2f | one 14-byte file flushed %5.2f %5.2f %5.2f   (min median max of %d)\n",
              name, flushed.min, flushed.median, flushed.max, unflushed.min, unflushed.median, unflushed.max, one.min,
              one.median, one.max, pairs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  int pairs = argc > 2 ? std::atoi(argv[2]) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The picker takes the folder from here; start-up questions are answered "no".
  platform::ui::testing::answerPrompts(true);
  if (!startProgram()) return 1;
  std::string folder = platform::programFolder() + "/walk-files";
  makeFolder(folder, files);
  measure("empty stores", false, folder, files, pairs);
  measure("full stores", true, folder, files, pairs);
  measureSaveFloor("empty stores", 0, files, pairs);
  measureSaveFloor("full stores", StoreWindows * 14, std::min(files, 200), pairs);
  platform::removeFolderTree(folder);
  setStores(false);
  return finishProgram(0);
}
