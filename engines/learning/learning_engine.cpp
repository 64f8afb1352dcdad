#include "engines/learning/learning_engine.h"

#include <optional>

#include "common/texts.h"
#include "engines/learning/feature_extraction.h"
#include "engines/learning/learning_stores.h"
#include "engines/learning/score_rule.h"

namespace korvale::orvund {

namespace {

// Appends each window that its store does not hold yet; the kind's files are
// rewritten either way. The number appended, or -1 for none and for a save
// that failed, which leaves the stores as their files hold them.
std::int32_t learn(const FileFeatures& features, StoreSet& stores, StoreKind kind) {
  std::int32_t appended = 0;
  for (std::size_t slot = 0; slot < SlotCount; ++slot) {
    if (!features[slot] || stores[slot].contains(*features[slot])) continue;
    stores[slot].append(*features[slot]);
    ++appended;
  }
  if (!saveStores(kind)) return -1;
  return appended > 0 ? appended : -1;
}

std::int32_t score(const FileFeatures& features, bool deep) {
  int windows = 0, blackHits = 0, whiteHits = 0;
  for (std::size_t slot = 0; slot < SlotCount; ++slot) {
    if (!features[slot]) continue;
    ++windows;
    if (blackStores()[slot].contains(*features[slot])) ++blackHits;
    if (whiteStores()[slot].contains(*features[slot])) ++whiteHits;
  }
  return learningScore(windows, blackHits, whiteHits, deep);
}

void unlearn(const FileFeatures& features, StoreSet& stores) {
  for (std::size_t slot = 0; slot < SlotCount; ++slot) {
    if (features[slot]) stores[slot].cutAll(*features[slot]);
  }
}

}  // namespace

std::int32_t learnEngine(const std::string& path, std::int32_t mode, std::int32_t flag) {
  const std::int32_t nothingFound = mode == ScoreFile ? 0 : -1;
  // The reading dispatches the host's messages, and a call nested there may
  // learn and save: the stores are touched only once the file is read, and
  // nothing dispatches from then on.
  const std::optional<FileFeatures> features = extractFeatures(path);
  if (!features) return nothingFound;
  switch (mode) {
    case LearnMalicious:
      return learn(*features, blackStores(), BlackKind);
    case ScoreFile:
      return score(*features, flag != 0);
    case LearnClean:
      return learn(*features, whiteStores(), WhiteKind);
    case UnlearnFile:
      // Cleaning both kinds is one change: saved whole, or not at all.
      unlearn(*features, blackStores());
      if (flag == 1) unlearn(*features, whiteStores());
      return saveStores(flag == 1 ? BlackKind | WhiteKind : BlackKind) ? 0 : -1;
    default:
      return -1;
  }
}

}  // namespace korvale::orvund
