// What loading one large store file costs Orvund.dll: the time and the peak
// memory of a process that loads the library (which reads its 24 stores at
// load) with "Def/Orvund1.def" of the given size, against a process that only
// reads the same file into memory. Two stores: random bytes, and a crafted one
// with the slot's probe byte at every other offset. Each round runs the pair
// interleaved, each in a fresh process.
//   store_load_bench [MiB] [rounds]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double peakMiB = 0;
};

Run runChild(const std::string& mode) {
  std::string self = korvale::platform::programFolder() + "/store_load_bench";
  std::vector<char*> argv = {self.data(), const_cast<char*>(mode.c_str()), nullptr};
  Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", self.c_str());
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss / 1024.0};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", mode.c_str());
    std::exit(1);
  }
  return run;
}

std::string randomStore(std::size_t size, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// "C" (slot 1's probe) at every odd offset, other bytes random but never "C".
std::string craftedStore(std::size_t size, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, 'C');
  for (std::size_t at = 0; at < size; at += 2) {
    char c;
    do c = static_cast<char>(random());
    while (c == 'C');
    bytes[at] = c;
  }
  return bytes;
}

struct Figures {
  double low, median, high;
};

Figures figures(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

void measure(const char* name, const std::string& store, int rounds) {
  const std::string def = korvale::platform::programFolder() + "/Def";
  std::filesystem::remove_all(def);
  std::filesystem::create_directories(def);
  korvale::platform::replaceFile(def + "/Orvund1.def", store);
  std::vector<double> loadSeconds, readSeconds, ratios, loadPeaks, readPeaks;
  for (int round = 0; round < rounds; ++round) {
    Run load = runChild("--load");
    Run read = runChild("--read");
    loadSeconds.push_back(load.seconds);
    readSeconds.push_back(read.seconds);
    ratios.push_back(load.seconds / read.seconds);
    loadPeaks.push_back(load.peakMiB);
    readPeaks.push_back(read.peakMiB);
  }
  Figures load = figures(loadSeconds), read = figures(readSeconds), ratio = figures(ratios);
  Figures loadPeak = figures(loadPeaks), readPeak = figures(readPeaks);
  std::printf("%-8s %6.0f MiB | load %7.3f s (%.3f-%.3f), peak %7.1f MiB | read %6.3f s, peak %7.1f MiB | "
              "load/read time min %.1f median %.1f max %.1f\n",
              name, store.size() / 1048576.0, load.median, load.low, load.high, loadPeak.median, read.median,
              readPeak.median, ratio.low, ratio.median, ratio.high);
  std::fflush(stdout);
  std::filesystem::remove_all(def);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = korvale::platform::programFolder();
  if (argc == 2 && std::string(argv[1]) == "--load") {
    // Loading the library reads every store and builds its index.
    return korvale::platform::openLibrary(folder + "/Orvund.dll") ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--read") {
    return korvale::platform::readWholeFile(folder + "/Def/Orvund1.def") ? 0 : 1;
  }
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::size_t size = mebibytes << 20;
  measure("random", randomStore(size, 1), rounds);
  measure("crafted", craftedStore(size, 2), rounds);
  return 0;
}
