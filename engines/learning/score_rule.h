#pragma once

#include <cstdint>

namespace korvale::orvund {

// The score of a file with `windows` FeatureWindows, of which `blackHits` occur
// in their BlackStores and `whiteHits` in their WhiteStores. The normal rule
// wants 80% of the windows black and clears the file at 80% white; the Deep
// rule wants 60% black and clears it only when every window is white. The
// score itself is out of twelve slots, whatever the file gave.
std::int32_t learningScore(int windows, int blackHits, int whiteHits, bool deep);

}  // namespace korvale::orvund
