// Scores synthetic "MZ" files with Orvund.dll (mode 1) against the floor: the
// fastest read of the same whole file, in 1 MiB pieces into one buffer. One
// slot's probe never occurs, so every call reads the whole file. Interleaved
// pairs of rounds; the ratio is our time per call ÷ the floor's time per read.
// Run from a release build; it uses "Def" and "bench-files" in its own folder.
//   learning_bench [--pairs N]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/learning_samples.h"
#include "engines/learning/slot_table.h"
#include "platform/dynamic_library.h"
#include "platform/run_directory.h"

namespace {

using korvale::bench::Clock;
using CountExport = std::int32_t();
using InitExport = void();
using EngineExport = std::int32_t(const char*, std::int32_t, std::int32_t);

using korvale::orvund::ProbeTable;
using korvale::orvund::RegionMultiplier;
constexpr std::size_t StoreWindows = 100000;

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
}

struct Sample {
  std::string path;
  std::vector<std::string> windows;  // slots 1 to 11; slot 12 never occurs
};

Sample makeSample(const std::string& path, std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes = korvale::bench::probeFreeBytes(length, random);
  bytes.replace(0, 2, "MZ");
  const std::int64_t segment = static_cast<std::int64_t>(length) / 12;
  Sample sample{path, {}};
  for (int slot = 0; slot < 11; ++slot) {
    const std::size_t at = static_cast<std::size_t>(13 + RegionMultiplier[slot] * segment + 2048);
    bytes.replace(at, ProbeTable[slot].size(), ProbeTable[slot]);
    sample.windows.push_back(bytes.substr(at - 13, 14));
  }
  writeFile(path, bytes);
  return sample;
}

// 100,000 windows of the slot in every store; the BlackStores also hold the
// sample's windows of slots 1 to 10 somewhere in the middle.
void writeFullStores(const std::string& def, const Sample& sample) {
  std::mt19937 random(99);
  for (int kind = 0; kind < 2; ++kind) {
    for (std::size_t slot = 0; slot < 12; ++slot) {
      std::string store = korvale::bench::randomStore(slot, StoreWindows, random);
      if (kind == 0 && slot < 10) store.replace(StoreWindows / 2 * 14, 14, sample.windows[slot]);
      writeFile(def + (kind == 0 ? "/Orvund" : "/WhiteLrn") + std::to_string(slot + 1) + ".def", store);
    }
  }
}

// Seconds per call of `call`, over a round of about a quarter of a second.
double secondsPerCall(const std::function<void()>& call) {
  const Clock::time_point start = Clock::now();
  long calls = 0;
  double spent = 0;
  do {
    call();
    ++calls;
    spent = korvale::bench::secondsSince(start);
  } while (spent < 0.25);
  return spent / static_cast<double>(calls);
}

// The floor: the whole file in 1 MiB pieces, with nothing done to the bytes.
void readWhole(const std::string& path) {
  static std::vector<char> piece(1 << 20);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (read(fd, piece.data(), piece.size()) > 0) {
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairCount = std::atoi(korvale::bench::option(argc, argv, "--pairs", "7").c_str());
  namespace fs = std::filesystem;
  const std::string folder = korvale::platform::programFolder();
  const std::string def = folder + "/Def", files = folder + "/bench-files";
  fs::remove_all(def);
  fs::create_directories(files);

  korvale::platform::LibraryHandle library = korvale::platform::openLibrary(folder + "/Orvund.dll");
  if (!library) {
    std::fprintf(stderr, "cannot load Orvund.dll\n");
    return 1;
  }
  auto* count = reinterpret_cast<CountExport*>(korvale::platform::librarySymbol(library, "取特征数量"));
  auto* init = reinterpret_cast<InitExport*>(korvale::platform::librarySymbol(library, "学习初始化"));
  auto* engine = reinterpret_cast<EngineExport*>(korvale::platform::librarySymbol(library, "学习引擎"));

  const Sample samples[] = {makeSample(files + "/64KiB", 64 * 1024, 1),
                            makeSample(files + "/10MiB", 10 * 1024 * 1024, 2)};
  std::printf("%-6s %-6s %10s %10s  %-22s %6s\n", "file", "stores", "calls/s", "floor/s",
              "ratio min / med / max", "score");
  for (const char* stores : {"empty", "full"}) {
    for (const Sample& sample : samples) {
      if (std::string(stores) == "full") {
        writeFullStores(def, sample);
        const Clock::time_point start = Clock::now();
        init();
        std::printf("(学习初始化 of 24 × %zu windows: %.0f ms, FeatureCount %d)\n", StoreWindows,
                    korvale::bench::secondsSince(start) * 1000, count());
      } else {
        init();
      }
      const char* path = sample.path.c_str();
      const std::int32_t score = engine(path, 1, 0);
      const std::vector<korvale::bench::Pair> pairs = korvale::bench::interleavedPairs(
          pairCount, [&] { return secondsPerCall([&] { engine(path, 1, 0); }); },
          [&] { return secondsPerCall([&] { readWhole(sample.path); }); });
      std::printf("%-6s %-6s %10.0f %10.0f  %-22s %6d\n", fs::path(sample.path).filename().c_str(), stores,
                  1 / korvale::bench::oursSpread(pairs).median, 1 / korvale::bench::referenceSpread(pairs).median,
                  korvale::bench::formatSpread(korvale::bench::ratioSpread(pairs)).c_str(), score);
      std::fflush(stdout);
    }
  }
  korvale::platform::closeLibrary(library);
  fs::remove_all(files);
  fs::remove_all(def);
  return 0;
}
