/*
 * Gives the benchmarks their shared measurements: steady-clock timing, min/median/max spreads,
 * pairs run in alternating order, a child run with its output captured, and this process's memory
 * read from /proc/self/status and from the allocator.
 */
#include "bench/support/bench_support.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace korvale::bench {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double timeSeconds(const std::function<void()>& work) {
  Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

Spread spreadOf(std::vector<double> values) {
  // No values give a spread of all zeros.
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  // An odd count takes the middle value and an even one averages the two middle ones, so {1, 2, 3,
  // 9} gives 2.5.
  double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::string formatSpread(const Spread& spread, int digits) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f / %.*f / %.*f", digits, spread.min, digits, spread.median, digits,
                spread.max);
  return text;
}

std::vector<Pair> interleavedPairs(int count, const std::function<double()>& ours,
                                   const std::function<double()>& reference) {
  std::vector<Pair> pairs;
  for (int i = 0; i < count; ++i) {
    Pair pair;
    // Even indexes run ours first and odd ones run the reference first, so five pairs put ours
    // first three times.
    if (i % 2 == 0) {
      pair.ours = ours();
      pair.reference = reference();
    } else {
      pair.reference = reference();
      pair.ours = ours();
    }
    pairs.push_back(pair);
  }
  return pairs;
}

namespace {

template <typename Field>
Spread spreadBy(const std::vector<Pair>& pairs, Field field) {
  std::vector<double> values;
  for (const Pair& pair : pairs) values.push_back(field(pair));
  return spreadOf(values);
}

std::int64_t statusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // A matching line reads like "VmRSS:   5120 kB"; stoll skips the spaces and stops before "
    // kB", so this gives 5120 × 1024 bytes. A missing key gives -1.
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
  }
  return -1;
}

}  // namespace

Spread ratioSpread(const std::vector<Pair>& pairs) {
  return spreadBy(pairs, [](const Pair& p) { return p.ratio(); });
}
Spread oursSpread(const std::vector<Pair>& pairs) {
  return spreadBy(pairs, [](const Pair& p) { return p.ours; });
}
Spread referenceSpread(const std::vector<Pair>& pairs) {
  return spreadBy(pairs, [](const Pair& p) { return p.reference; });
}

ChildRun runChild(const std::vector<std::string>& argv) {
  ChildRun run;
  int out[2];
  // Without a pipe nothing is run, and the default result (0 seconds, exit code -1) comes back.
  if (pipe(out) != 0) return run;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(out[0]);
    execvp(args[0], args.data());
    // Reached only when exec fails; 127 then becomes the run's exit code.
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end of file after the child exits.
  close(out[1]);
  char buffer[4096];
  // All output is read before waiting, so a child that writes more than the pipe holds cannot
  // block forever.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    run.seconds = secondsSince(start);
    // ru_maxrss is in kilobytes on Linux.
    run.peakBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::int64_t residentBytes() { return statusKilobytes("VmRSS"); }
std::int64_t peakResidentBytes() { return statusKilobytes("VmHWM"); }

std::int64_t heapInUseBytes() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void resetPeakResident() {
  malloc_trim(0);
  // "5" resets the peak resident size to the current one.
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  // The first match wins. A name given as the last argument has no value and falls back.
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return argv[i + 1];
  }
  return fallback;
}

bool flag(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == name) return true;
  }
  return false;
}

}  // namespace korvale::bench
