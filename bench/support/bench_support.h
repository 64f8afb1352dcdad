#pragma once

// What every benchmark shares: timing, interleaved pairs against a reference
// measured in the same run, the spread of their ratios, and process memory.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale::bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);
double timeSeconds(const std::function<void()>& work);

// The smallest, middle and largest of some values.
struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);
// "min / median / max" with `digits` decimals.
std::string formatSpread(const Spread& spread, int digits = 2);

// One pair: our time and the reference's time, measured back to back.
struct Pair {
  double ours = 0, reference = 0;
  double ratio() const { return ours / reference; }
};
// `count` pairs; the order within a pair alternates, so neither side always
// runs on a cache or a CPU frequency the other left behind.
std::vector<Pair> interleavedPairs(int count, const std::function<double()>& ours,
                                   const std::function<double()>& reference);
// Our time ÷ the reference's time for each pair: below 1 we are faster.
Spread ratioSpread(const std::vector<Pair>& pairs);
Spread oursSpread(const std::vector<Pair>& pairs);
Spread referenceSpread(const std::vector<Pair>& pairs);

// A child process's wall time and peak resident memory.
struct ChildRun {
  double seconds = 0;
  std::int64_t peakBytes = 0;
  int exitCode = -1;
  std::string output;  // what it wrote to its standard output
};
// Runs `argv` (argv[0] looked up in PATH) with standard error discarded.
ChildRun runChild(const std::vector<std::string>& argv);

// This process's resident memory now and its peak, in bytes (from /proc/self/status).
std::int64_t residentBytes();
std::int64_t peakResidentBytes();
// The bytes that the heap has handed out and not taken back, all arenas and
// directly mapped blocks included.
std::int64_t heapInUseBytes();
// Starts a new peak at the current resident size, and gives free heap memory
// back to the system first, so what follows is measured from a clean base.
void resetPeakResident();

// The command-line value after `name`, or `fallback`.
std::string option(int argc, char** argv, const std::string& name, const std::string& fallback);
bool flag(int argc, char** argv, const std::string& name);

}  // namespace korvale::bench
