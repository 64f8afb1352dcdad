// Speed of "病毒库导入" with merge against the overwrite import of the same
// bundle, offscreen: records of 1 KiB, each its own bytes, all named
// "Orvund1.def", merged onto a file of 1 KiB or written over it. Both write
// the file once, the merge with what it held and every record, the overwrite
// with the last record, and end with the stores read again, as the command
// does. Interleaved pairs for each bundle size; it checks the bytes each
// leaves once per size. It works in its own folder ("Def" there is emptied);
// run it from a release build.
//   bundle_import_bench [--pairs N] [--records 500,1000,2000]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/definitions/bundle_commands.h"
#include "app/definitions/definition_bundle.h"
#include "app/shell/startup.h"
#include "bench/support/bench_support.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"

namespace {

using namespace korvale;
namespace answers = platform::ui::testing;

constexpr int Merge = 1;
constexpr int Overwrite = -1;
constexpr std::size_t RecordBytes = 1024;
constexpr char Name[] = "Orvund1.def";

std::string defFolder() { return platform::programFolder() + "/Def"; }
std::string bundlePath() { return platform::programFolder() + "/bundle-bench.dcef"; }

std::string randomBytes(std::size_t count, std::mt19937& random) {
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Bundle {
  std::string old;      // what the file holds before each import
  std::string merged;   // what a merge must leave
  std::string last;     // what an overwrite must leave
};

Bundle writeBundle(int records) {
  std::mt19937 random(static_cast<unsigned>(records));
  Bundle expected{randomBytes(RecordBytes, random), {}, {}};
  expected.merged = expected.old;
  std::string bundle;
  for (int i = 0; i < records; ++i) {
    expected.last = randomBytes(RecordBytes, random);
    expected.merged += expected.last;
    app::appendRecord(bundle, Name, expected.last);
  }
  platform::replaceFile(bundlePath(), bundle);
  return expected;
}

// "Def" holding only the file the bundle's records are merged onto.
void resetDefinitions(const Bundle& bundle) {
  for (const auto& entry : platform::listFolder(defFolder())) platform::removeFile(defFolder() + "/" + entry.name);
  platform::replaceFile(defFolder() + "/" + Name, bundle.old);
}

double timeImport(const Bundle& bundle, int answer) {
  resetDefinitions(bundle);
  answers::queuePath(bundlePath());
  answers::queueAnswer(answer);
  return bench::timeSeconds(app::importDefinitions);
}

bool leaves(const std::string& expected) {
  return platform::readWholeFile(defFolder() + "/" + Name) == expected;
}

void measure(int records, int pairs) {
  Bundle bundle = writeBundle(records);
  timeImport(bundle, Merge);
  bool merged = leaves(bundle.merged);
  timeImport(bundle, Overwrite);
  bool overwritten = leaves(bundle.last);
  std::vector<bench::Pair> times = bench::interleavedPairs(
      pairs, [&] { return timeImport(bundle, Merge); }, [&] { return timeImport(bundle, Overwrite); });
  bench::Spread ours = bench::oursSpread(times), reference = bench::referenceSpread(times);
  std::printf("%7d records | merge ms %s | overwrite ms %s | merge/overwrite %s | bytes %s\n", records,
              bench::formatSpread({ours.min * 1000, ours.median * 1000, ours.max * 1000}, 1).c_str(),
              bench::formatSpread({reference.min * 1000, reference.median * 1000, reference.max * 1000}, 1).c_str(),
              bench::formatSpread(bench::ratioSpread(times), 4).c_str(), merged && overwritten ? "as expected" : "WRONG");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = std::atoi(bench::option(argc, argv, "--pairs", "5").c_str());
  std::istringstream counts(bench::option(argc, argv, "--records", "500,1000,2000"));
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Start-up questions are answered "no"; the import takes its answers from the queues.
  answers::answerPrompts(true);
  if (!startProgram()) return 1;
  std::printf("min / median / max of %d interleaved pairs, records of %zu bytes named %s\n", pairs, RecordBytes, Name);
  for (std::string count; std::getline(counts, count, ',');) measure(std::atoi(count.c_str()), pairs);
  platform::removeFile(bundlePath());
  for (const auto& entry : platform::listFolder(defFolder())) platform::removeFile(defFolder() + "/" + entry.name);
  return finishProgram(0);
}
