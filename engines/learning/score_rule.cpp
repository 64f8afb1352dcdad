#include "engines/learning/score_rule.h"

#include "engines/learning/slot_table.h"

namespace korvale::orvund {

std::int32_t learningScore(int windows, int blackHits, int whiteHits, bool deep) {
  if (windows == 0) return 0;
  // Integer thresholds: 0.6 × 5 must give 3, not a hair below it.
  const int threshold = deep ? (3 * windows) / 5 : (4 * windows) / 5;
  const int whiteLimit = deep ? windows : threshold;
  if (whiteHits >= whiteLimit || blackHits < threshold) return 0;
  return 100 * blackHits / static_cast<int>(SlotCount);
}

}  // namespace korvale::orvund
