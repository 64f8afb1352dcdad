// The hash exports against md5sum on one file held in the page cache, each run
// in a fresh process (as a scan's first file or a user's one-off call meets
// it), as interleaved rounds: md5sum, 读入型_取文件MD5, 打开型_取文件MD5, in
// an order that rotates from round to round. Ratios are our time ÷ md5sum's;
// peaks are each process's peak resident memory.
//
//   bench_pellix [--size MiB (1024)] [--pairs N (5)] [--rest seconds (0)]
//
// With --rest the machine rests between two runs: a virtual machine that hands
// idle memory back to its host makes the next process pay for fresh memory.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"
#include "platform/dynamic_library.h"
#include "platform/run_directory.h"

namespace {

using namespace korvale;
using HashExport = const char*(const char*);

std::string makeFile(std::size_t mib) {
  const char* temp = std::getenv("TMPDIR");
  std::string path = std::string(temp && *temp ? temp : "/tmp") + "/korvale-bench-hash.bin";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  unsigned state = 12345;
  for (std::size_t i = 0; i < mib; ++i) {
    for (char& c : block) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return path;
}

// The child: one call of one export, its text on standard output.
int hashOnce(const std::string& exportName, const std::string& file) {
  void* library = platform::openLibrary(PELLIX_PATH);
  auto* hash = library ? reinterpret_cast<HashExport*>(platform::librarySymbol(library, exportName.c_str())) : nullptr;
  if (!hash) return 1;
  std::printf("%s\n", hash(file.c_str()));
  return 0;
}

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> seconds;
  std::vector<double> peakMiB;
  std::string firstOutput;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return hashOnce(argv[2], argv[3]);
  const std::size_t mib = std::strtoul(bench::option(argc, argv, "--size", "1024").c_str(), nullptr, 10);
  const int rounds = std::atoi(bench::option(argc, argv, "--pairs", "5").c_str());
  const int rest = std::atoi(bench::option(argc, argv, "--rest", "0").c_str());
  const std::string file = makeFile(mib);
  const std::string self = platform::programFile();

  std::array<Contender, 3> contenders{{
      {"md5sum", {"md5sum", file}, {}, {}, {}},
      {"读入型_取文件MD5", {self, "--child", "读入型_取文件MD5", file}, {}, {}, {}},
      {"打开型_取文件MD5", {self, "--child", "打开型_取文件MD5", file}, {}, {}, {}},
  }};
  bench::runChild(contenders[0].argv);  // warms the page cache
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      Contender& c = contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
      if (rest > 0) std::this_thread::sleep_for(std::chrono::seconds(rest));
      bench::ChildRun run = bench::runChild(c.argv);
      if (run.exitCode != 0) std::fprintf(stderr, "%s failed\n", c.name.c_str());
      c.seconds.push_back(run.seconds);
      c.peakMiB.push_back(static_cast<double>(run.peakBytes) / (1 << 20));
      if (c.firstOutput.empty()) c.firstOutput = run.output.substr(0, 32);
    }
  }

  std::printf("file: %zu MiB, %d rounds%s (min / median / max)\n", mib, rounds,
              rest > 0 ? (", resting " + std::to_string(rest) + " s before each run").c_str() : ", back to back");
  for (const Contender& c : contenders) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < c.seconds.size(); ++i) ratios.push_back(c.seconds[i] / contenders[0].seconds[i]);
    std::printf("%-24s %s s  ratio %s  peak %s MiB  %s\n", c.name.c_str(),
                bench::formatSpread(bench::spreadOf(c.seconds), 3).c_str(),
                bench::formatSpread(bench::spreadOf(ratios)).c_str(),
                bench::formatSpread(bench::spreadOf(c.peakMiB), 0).c_str(),
                c.firstOutput == contenders[0].firstOutput ? "same MD5" : "MD5 DIFFERS");
  }
  std::remove(file.c_str());
  return 0;
}
