// What each mode of 学习引擎 answers and what it does to the stores.
#include <algorithm>
#include <climits>
#include <filesystem>

#include "tests/engines/learning/orvund_library.h"

namespace korvale::test {
namespace {

constexpr int LearnBlack = 0, Score = 1, LearnWhite = 2, Unlearn = 3;

// From the rules' own tables: thresholds for n = 1 to 12, score for b = 0 to 12.
constexpr int NormalThreshold[13] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9};
constexpr int DeepThreshold[13] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7};
constexpr int ScoreOf[13] = {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100};

using Modes = OrvundTest;

TEST_F(Modes, ScoreFollowsBothRulesForEveryCountOfWindowsAndHits) {
  // The stored windows sit between other bytes: a search must try every offset.
  const std::string before = filler(5, 20), after = filler(3, 21);
  for (int n = 1; n <= 12; ++n) {
    std::vector<int> slots;
    for (int slot = 1; slot <= n; ++slot) slots.push_back(slot);
    SpreadSample spread = spreadSample(slots, 30 + n);
    const std::string path = spread.sample.writeTo(samples, std::to_string(n) + "-windows");
    for (int b = 0; b <= n; ++b) {
      for (int w = 0; w <= n; ++w) {
        std::map<int, std::string> black, white;
        for (int i = 0; i < b; ++i) black[slots[i]] = before + spread.windows[slots[i]] + after;
        for (int i = n - w; i < n; ++i) white[slots[i]] = before + spread.windows[slots[i]] + after;
        writeStores(black, white);
        initialize();
        const int normal = w >= NormalThreshold[n] || b < NormalThreshold[n] ? 0 : ScoreOf[b];
        const int deep = w >= n || b < DeepThreshold[n] ? 0 : ScoreOf[b];
        ASSERT_EQ(engine(path, Score, 0), normal) << "n=" << n << " b=" << b << " w=" << w;
        ASSERT_EQ(engine(path, Score, 1), deep) << "n=" << n << " b=" << b << " w=" << w;
        ASSERT_EQ(engine(path, Score, -7), deep) << "n=" << n << " b=" << b << " w=" << w;
      }
    }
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
