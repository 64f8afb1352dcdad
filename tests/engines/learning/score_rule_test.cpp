// The scoring rules against their own tables, for every count of windows and
// of hits in either kind of store.
#include "engines/learning/score_rule.h"

#include <gtest/gtest.h>

namespace korvale::orvund {
namespace {

// From the rules' own tables: thresholds for n = 1 to 12, score for b = 0 to 12.
constexpr int NormalThreshold[13] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9};
constexpr int DeepThreshold[13] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7};
constexpr int ScoreOf[13] = {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100};

TEST(ScoreRule, BothRulesFollowTheirTablesForEveryCountOfWindowsAndHits) {
  for (int n = 1; n <= 12; ++n) {
    for (int b = 0; b <= n; ++b) {
      for (int w = 0; w <= n; ++w) {
        const int normal = w >= NormalThreshold[n] || b < NormalThreshold[n] ? 0 : ScoreOf[b];
        const int deep = w >= n || b < DeepThreshold[n] ? 0 : ScoreOf[b];
        EXPECT_EQ(learningScore(n, b, w, false), normal) << "n=" << n << " b=" << b << " w=" << w;
        EXPECT_EQ(learningScore(n, b, w, true), deep) << "n=" << n << " b=" << b << " w=" << w;
      }
    }
  }
}

}  // namespace
}  // namespace korvale::orvund
