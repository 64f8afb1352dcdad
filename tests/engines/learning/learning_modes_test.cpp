// What each mode of 学习引擎 answers and what it does to the stores.
#include <algorithm>
#include <climits>
#include <filesystem>

#include "tests/engines/learning/orvund_library.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1, LearnWhite = 2, Unlearn = 3;

using Modes = OrvundTest;

// The rules themselves are checked against their tables for every count in the
// core's tests; here, that the library counts a file's windows and their hits
// in each kind of store, and picks the rule by the flag. The first b slots are
// black, the last w white: where they overlap a window is in both kinds.
TEST_F(Modes, ScoreCountsTheHitsOfBothKindsAndFollowsTheRuleTheFlagPicks) {
  const struct {
    int n, b, w;
    int normal, deep;
  } cases[] = {
      {12, 12, 0, 100, 100},
      {12, 9, 8, 75, 75},   // black at the normal threshold of 9, white below it
      {12, 9, 9, 0, 75},    // white at that threshold clears it under the normal rule only
      {12, 8, 0, 0, 66},    // black below the normal threshold, above the deep one of 7
      {12, 12, 12, 0, 0},   // every window white clears it under both
      {10, 6, 9, 0, 50},    // white short of every window; the score is out of twelve slots
      {5, 3, 0, 0, 25},     // 60% of 5 windows is 3, not a hair more
      {1, 1, 0, 0, 8},      // a single window scores only under the deep rule
  };
  // The stored windows sit between other bytes: a search must try every offset.
  const std::string before = filler(5, 20), after = filler(3, 21);
  for (const auto& c : cases) {
    std::vector<int> slots;
    for (int slot = 1; slot <= c.n; ++slot) slots.push_back(slot);
    SpreadSample spread = spreadSample(slots, 30 + c.n);
    const std::string path = spread.sample.writeTo(samples, std::to_string(c.n) + "-windows");
    std::map<int, std::string> black, white;
    for (int i = 0; i < c.b; ++i) black[slots[i]] = before + spread.windows[slots[i]] + after;
    for (int i = c.n - c.w; i < c.n; ++i) white[slots[i]] = before + spread.windows[slots[i]] + after;
    writeStores(black, white);
    initialize();
    EXPECT_EQ(engine(path, Score, 0), c.normal) << "n=" << c.n << " b=" << c.b << " w=" << c.w;
    EXPECT_EQ(engine(path, Score, 1), c.deep) << "n=" << c.n << " b=" << c.b << " w=" << c.w;
    EXPECT_EQ(engine(path, Score, -7), c.deep) << "n=" << c.n << " b=" << c.b << " w=" << c.w;
  }
}

TEST_F(Modes, LearningBothWaysThenUnlearning) {
  SpreadSample spread = spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 40);
  const std::string path = spread.sample.writeTo(samples, "ten");
  EXPECT_EQ(engine(path, LearnBlack, 0), 10);
  EXPECT_EQ(engine(path, Score, 0), 83);
  EXPECT_EQ(engine(path, Score, 1), 83);

  // Known already: nothing appended, the twelve BlackStore files rewritten as they were.
  const auto learned = defContent();
  markStoreFiles();
  EXPECT_EQ(engine(path, LearnBlack, 5), -1);
  std::vector<std::string> blackNames;
  for (int slot = 1; slot <= 12; ++slot) blackNames.push_back(std::filesystem::path(blackFile(slot)).filename());
  std::sort(blackNames.begin(), blackNames.end());
  EXPECT_EQ(rewrittenStoreFiles(), blackNames);
  for (const std::string& name : blackNames) EXPECT_EQ(defContent()[name], learned.at(name)) << name;

  // A file that shares eight windows and brings two new ones appends only those.
  Sample wider = spread.sample;
  wider.probe(11, 13 + 2048 * 10 + 5).probe(12, 13 + 2048 * 11 + 5);
  EXPECT_EQ(engine(wider.writeTo(samples, "twelve"), LearnBlack, 0), 2);

  // Learned as clean too: it scores 0 under both rules.
  EXPECT_EQ(engine(path, LearnWhite, 0), 10);
  EXPECT_EQ(engine(path, Score, 0), 0);
  EXPECT_EQ(engine(path, Score, 1), 0);
  EXPECT_EQ(featureCount(), 1);  // 12 + 10 windows of 14 bytes: 308 bytes

  EXPECT_EQ(engine(path, Unlearn, 0), 0);
  EXPECT_EQ(engine(path, Score, 1), 0);
  EXPECT_EQ(engine(path, Unlearn, 1), 0);
  EXPECT_EQ(featureCount(), 0);
  EXPECT_EQ(readFile(blackFile(1)), "");
  EXPECT_EQ(readFile(blackFile(11)), wider.windowAt(13 + 2048 * 10 + 5));
}

TEST_F(Modes, ASingleWindowScoresOnlyUnderTheDeepRule) {
  const std::string path = Sample(4096, 41).probe(4, 600).writeTo(samples, "one");
  EXPECT_EQ(engine(path, LearnBlack, 0), 1);
  EXPECT_EQ(engine(path, Score, 0), 0);
  EXPECT_EQ(engine(path, Score, 1), 8);
}

TEST_F(Modes, UnlearnCleansTheWhiteStoresOnlyWithFlagOne) {
  SpreadSample spread = spreadSample({1, 6}, 50);
  const std::string path = spread.sample.writeTo(samples, "f");
  const std::string other = filler(9, 51);
  for (int flag : {0, 1, 2, -1}) {
    writeStores({{1, other + spread.windows[1]}, {6, spread.windows[6] + spread.windows[6]}},
                {{1, spread.windows[1] + other}, {2, other}});
    reload();
    markStoreFiles();
    EXPECT_EQ(engine(path, Unlearn, flag), 0) << flag;
    const auto files = defContent();
    EXPECT_EQ(files.at("Orvund1.def"), other) << flag;
    EXPECT_EQ(files.at("Orvund6.def"), "") << flag;
    EXPECT_EQ(files.at("Orvund2.def"), "") << flag;
    EXPECT_EQ(rewrittenStoreFiles().size(), flag == 1 ? 24u : 12u) << flag;
    if (flag == 1) {
      EXPECT_EQ(files.at("WhiteLrn1.def"), other);
      EXPECT_EQ(files.at("WhiteLrn2.def"), other);
    }
  }
  // Windows that no store holds: still 0, and the BlackStore files are still rewritten.
  writeStores({}, {});
  reload();
  markStoreFiles();
  EXPECT_EQ(engine(path, Unlearn, 0), 0);
  EXPECT_EQ(rewrittenStoreFiles().size(), 12u);
}

TEST_F(Modes, OtherModesAndScoringReadTheFileButChangeAndWriteNothing) {
  SpreadSample spread = spreadSample({2, 3, 4}, 60);
  const std::string path = spread.sample.writeTo(samples, "f");
  ASSERT_EQ(engine(path, LearnBlack, 0), 3);
  markStoreFiles();
  for (int mode : {4, -1, 5, 100, INT_MIN, INT_MAX}) {
    EXPECT_EQ(engine(path, mode, 0), -1) << mode;
    EXPECT_EQ(engine(path, mode, 1), -1) << mode;
  }
  EXPECT_EQ(engine(path, Score, 0), 25);
  EXPECT_TRUE(rewrittenStoreFiles().empty());
  EXPECT_EQ(featureCount(), 0);  // 42 bytes
}

}  // namespace
}  // namespace korvale::test
