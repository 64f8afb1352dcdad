// 学习引擎 reads a large file on the program's GUI thread: between two pieces
// of reading it dispatches the window's messages through the function the
// program exports, a handler run there may call it again (and learn and save)
// before the first call returns, and once the program's export
// "hostAsksCallToEnd" asks the running call to end (the program ends, or a scan
// is stopped), the read stops and the call changes nothing. A file of one
// piece costs no dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/texts.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/host_exports.h"

namespace korvale {
namespace {

using test::host::dispatches;
using test::host::asksCallToEnd;
using test::host::onDispatch;

constexpr std::size_t MiB = 1048576;

// 12 MiB, so each slot's region is 1 MiB long; each slot's probe lies 100
// bytes into its region: the walk reads to the last region, 11 MiB in.
test::Sample largeSample(std::uint32_t seed) {
  test::Sample sample(12 * MiB, seed);
  for (int slot = 1; slot <= 12; ++slot) sample.probe(slot, 13 + MiB * test::Multiplier[slot - 1] + 100);
  return sample;
}

const struct {
  const char* name;
  std::int32_t mode;
  std::int32_t flag;
} Modes[] = {
    {"learn as malicious", LearnMalicious, 0},
    {"score", ScoreFile, 1},
    {"learn as clean", LearnClean, 0},
    {"unlearn", UnlearnFile, 1},
};

class OrvundDispatch : public test::OrvundTest {
 protected:
  OrvundDispatch() { test::host::reset(); }
  ~OrvundDispatch() override {
    onDispatch = nullptr;
    asksCallToEnd = 0;
  }

  const std::string large = largeSample(3).writeTo(samples, "large.exe");
};

TEST_F(OrvundDispatch, MessagesAreDispatchedBetweenPiecesAndNeverForAFileOfOnePiece) {
  const std::string small = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5).sample.writeTo(samples, "small.exe");
  const std::string onePiece = test::Sample(MiB, 9).probe(1, MiB - 20).writeTo(samples, "one-piece.exe");
  for (const auto& m : Modes) {
    for (const std::string& path : {small, onePiece}) {
      dispatches = 0;
      engine(path, m.mode, m.flag);
      EXPECT_EQ(dispatches, 0) << m.name << " " << path;
    }
    dispatches = 0;
    engine(large, m.mode, m.flag);
    EXPECT_GE(dispatches, 10) << m.name;
  }
}

// The outer call extracts its windows while the nested one learns and saves;
// it then adds its own to what the nested call left, and both are on disk.
TEST_F(OrvundDispatch, AFileLearnedInsideADispatchIsKeptAlongWithTheOuterFile) {
  const std::string inner = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5).sample.writeTo(samples, "inner.exe");
  std::int32_t innerResult = 0;
  bool nested = false;
  onDispatch = [&] {
    if (nested) return;
    nested = true;
    innerResult = engine(inner, LearnMalicious, 0);
  };
  EXPECT_EQ(engine(large, LearnMalicious, 0), 12);
  EXPECT_EQ(innerResult, 12);
  EXPECT_EQ(featureCount(), 2);
  reload();
  EXPECT_EQ(featureCount(), 2);
  EXPECT_EQ(engine(inner, LearnMalicious, 0), -1) << "the inner file's windows were lost";
  EXPECT_EQ(engine(large, LearnMalicious, 0), -1) << "the outer file's windows were lost";
}

TEST_F(OrvundDispatch, TheHostsAskToEndStopsARunningReadAndTheCallChangesAndSavesNothing) {
  // Something to unlearn: the file is known as malicious and as clean.
  ASSERT_EQ(engine(large, LearnMalicious, 0), 12);
  const std::string other = largeSample(4).writeTo(samples, "other.exe");
  ASSERT_EQ(engine(other, LearnClean, 0), 12);
  const std::int32_t countBefore = featureCount();
  const std::map<std::string, std::string> defBefore = defContent();
  for (const auto& m : Modes) {
    for (const std::string& path : {large, other}) {
      dispatches = 0;
      onDispatch = [] { asksCallToEnd = 1; };
      EXPECT_EQ(engine(path, m.mode, m.flag), m.mode == ScoreFile ? 0 : -1) << m.name;
      EXPECT_EQ(dispatches, 1) << m.name << ": read on after the end";
      EXPECT_EQ(featureCount(), countBefore) << m.name;
      EXPECT_TRUE(defContent() == defBefore) << m.name << ": a store file changed";
      asksCallToEnd = 0;
    }
  }
}

}  // namespace
}  // namespace korvale
