// Throughput of the hash exports against md5sum on one file held in the page
// cache. Usage: bench_pellix [file-size-in-MiB] (default 1024).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace {

using HashExport = const char*(const char*);

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string makeFile(std::size_t mib) {
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/korvale-bench-hash.bin";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  unsigned state = 12345;
  for (std::size_t i = 0; i < mib; ++i) {
    for (char& c : block) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return path;
}

// Best of three runs, in seconds.
template <typename Run>
double best(Run run) {
  double fastest = 1e300;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    fastest = std::min(fastest, seconds(start));
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  std::string file = makeFile(mib);
  void* library = korvale::platform::openLibrary(PELLIX_PATH);
  if (!library) {
    std::fprintf(stderr, "cannot load %s\n", PELLIX_PATH);
    return 1;
  }
  auto* opened = reinterpret_cast<HashExport*>(korvale::platform::librarySymbol(library, "打开型_取文件MD5"));
  auto* readIn = reinterpret_cast<HashExport*>(korvale::platform::librarySymbol(library, "读入型_取文件MD5"));

  std::string command = "md5sum '" + file + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return 1;  // also warms the page cache
  double md5sum = best([&] { (void)std::system(command.c_str()); });
  double streamed = best([&] { opened(file.c_str()); });
  double whole = best([&] { readIn(file.c_str()); });

  double size = static_cast<double>(mib);
  std::printf("file: %zu MiB, %s\n", mib, opened(file.c_str()));
  std::printf("md5sum             %8.1f MiB/s\n", size / md5sum);
  std::printf("打开型_取文件MD5    %8.1f MiB/s  ratio %.2f\n", size / streamed, md5sum / streamed);
  std::printf("读入型_取文件MD5    %8.1f MiB/s  ratio %.2f\n", size / whole, md5sum / whole);
  korvale::platform::closeLibrary(library);
  std::remove(file.c_str());
  return 0;
}
