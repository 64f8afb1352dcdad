// Fills the quarantine page's list from 1,000 quarantine files of 64 KiB and,
// in the same run, reads the same files with readQuarantineRecord alone, in
// interleaved pairs; prints files per second and min / median / max of the
// list's time over the reading's, and the longest time the window went
// without handling its messages while the list filled. Then it lists a folder
// of crafted files that each inflate to 1000 MiB and prints the growth of the
// peak resident memory, against one whole read of such a file.
//   quarantine_list_bench [file count] [pairs] [crafted files]
// Run it from a folder of its own: it starts the program there.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "app/quarantine/quarantine_page.h"
#include "app/quarantine/quarantine_password.h"
#include "app/quarantine/quarantine_record.h"
#include "app/quarantine/quarantine_writer.h"
#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"

namespace {

using namespace korvale;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string binFolder() { return platform::programFolder() + "/QZVirBin"; }

std::vector<std::string> quarantineFiles() {
  std::vector<std::string> paths;
  for (const auto& entry : platform::listFolder(binFolder())) paths.push_back(binFolder() + "/" + entry.name);
  return paths;
}

void emptyBin() {
  for (const std::string& path : quarantineFiles()) platform::removeFile(path);
}

// `count` files of 64 KiB of their own pseudo-random bytes, quarantined by the program's writer.
void fillBin(const std::string& sources, int count) {
  std::string content(64 * 1024, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < count; ++i) {
    for (std::size_t at = 0; at < content.size(); at += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (int b = 0; b < 8; ++b) content[at + b] = static_cast<char>(state >> (8 * b));
    }
    std::string path = sources + "/f" + std::to_string(i) + ".exe";
    platform::replaceFile(path, content);
    if (quarantine::quarantineFile(path, "病毒文件", "Malware.Orvund.Generic") != 1) std::fprintf(stderr, "not quarantined: %s\n", path.c_str());
  }
}

struct ListRun {
  double seconds;
  double longestStall;  // the longest the GUI thread went between two of its message rounds
};

// From the start of a refresh until the list shows `rows` rows, as the user waits for it.
ListRun fillList(int rows) {
  const std::string done = "共计：" + std::to_string(rows);
  标签EX12->setCaption("");
  Clock::time_point start = Clock::now(), last = start;
  double stall = 0;
  app::startQuarantineListRefresh();
  while (标签EX12->caption() != done || quarantineListIdle != 1) {
    platform::ui::pumpFor(std::chrono::microseconds(200));
    Clock::time_point now = Clock::now();
    stall = std::max(stall, std::chrono::duration<double>(now - last).count());
    last = now;
  }
  return {secondsSince(start), stall};
}

double readAlone(const std::vector<std::string>& paths) {
  Clock::time_point start = Clock::now();
  std::size_t read = 0;
  for (const std::string& path : paths) read += quarantine::readQuarantineRecord(path).has_value();
  double seconds = secondsSince(start);
  if (read != paths.size()) std::fprintf(stderr, "read %zu of %zu\n", read, paths.size());
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void measureListing(int count, int pairs) {
  std::vector<std::string> paths = quarantineFiles();
  readAlone(paths);  // both sides find the files in the page cache
  fillList(count);
  std::vector<double> ratios, listRates, readRates, stalls;
  for (int pair = 0; pair < pairs; ++pair) {
    ListRun list = fillList(count);
    double read = readAlone(paths);
    ratios.push_back(list.seconds / read);
    listRates.push_back(count / list.seconds);
    readRates.push_back(count / read);
    stalls.push_back(list.longestStall * 1000);
  }
  std::printf("%d files of 64 KiB, %d interleaved pairs\n", count, pairs);
  std::printf("  list filled        %8.0f files/s (median)\n", median(listRates));
  std::printf("  readQuarantineRecord %6.0f files/s (median)\n", median(readRates));
  std::printf("  list / read time   min %.2f  median %.2f  max %.2f\n", *std::min_element(ratios.begin(), ratios.end()),
              median(ratios), *std::max_element(ratios.begin(), ratios.end()));
  std::printf("  longest window stall while filling: min %.1f ms  median %.1f ms  max %.1f ms\n",
              *std::min_element(stalls.begin(), stalls.end()), median(stalls),
              *std::max_element(stalls.begin(), stalls.end()));
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A quarantine file of about 1 MiB whose record inflates to 1000 MiB of zeros
// behind a valid header: made in a child process, so its making leaves no
// trace in this process's peak memory.
void makeCraftedFile(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    std::string record = quarantine::joinQuarantineRecord(
        "/crafted/inflates.exe?0123456789abcdef0123456789abcdef?1048576000?2014年8月2日9时5分3秒?病毒文件?Crafted",
        std::string(std::size_t{1000} << 20, '\0'));
    record.resize(std::size_t{1000} << 20);
    std::string file = quarantine::encipherBlock(quarantine::packCompressedBlock(record), quarantine::quarantinePassword());
    _exit(platform::replaceFile(path, file) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (status != 0) std::fprintf(stderr, "crafted file not made\n");
}

void measureCrafted(const std::string& craftedFile, int crafted) {
  emptyBin();
  std::string bytes = *platform::readWholeFile(craftedFile);
  for (int i = 0; i < crafted; ++i) platform::replaceFile(binFolder() + "/crafted" + std::to_string(i) + ".qzb", bytes);
  long before = peakResidentKiB();
  ListRun list = fillList(crafted);
  long afterList = peakResidentKiB();
  Clock::time_point start = Clock::now();
  bool whole = quarantine::readQuarantineRecord(binFolder() + "/crafted0.qzb").has_value();
  double wholeSeconds = secondsSince(start);
  long afterWhole = peakResidentKiB();
  std::printf("%d crafted files of %zu KiB, each inflating to 1000 MiB\n", crafted, bytes.size() / 1024);
  std::printf("  list filled in %.1f s (%.1f s a file); peak resident memory grew by %ld KiB (from %ld KiB)\n",
              list.seconds, list.seconds / crafted, afterList - before, before);
  std::printf("  one whole readQuarantineRecord: %s in %.1f s; peak resident memory grew by %ld KiB more\n",
              whole ? "accepted" : "refused", wholeSeconds, afterWhole - afterList);
  emptyBin();
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  int pairs = argc > 2 ? std::atoi(argv[2]) : 7;
  int crafted = argc > 3 ? std::atoi(argv[3]) : 4;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Before any thread exists: the child that makes it may allocate safely.
  const std::string craftedFile = platform::programFolder() + "/crafted.bin";
  if (crafted > 0) makeCraftedFile(craftedFile);
  if (!startProgram()) return 1;
  emptyBin();
  std::string sources = platform::programFolder() + "/bench-sources";
  platform::ensureDirectory(sources);
  fillBin(sources, count);
  measureListing(count, pairs);
  std::fflush(stdout);
  if (crafted > 0) measureCrafted(craftedFile, crafted);
  platform::removeFile(craftedFile);
  platform::removeFolderTree(sources);
  emptyBin();
  return finishProgram(0);
}
