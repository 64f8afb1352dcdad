/*
 * Holds a slot's windows as one byte string and keeps a FeatureIndex in step with it. replace
 * rebuilds the index and append extends it from the old end. contains asks the index only for
 * windows that end in the probe byte. cutAll removes every occurrence and then rebuilds.
 */
#include "engines/learning/feature_store.h"

#include <string_view>

namespace korvale::orvund {

namespace {

std::string_view viewOf(const FeatureWindow& window) {
  return {reinterpret_cast<const char*>(window.data()), window.size()};
}

}  // namespace

void FeatureStore::replace(std::string bytes) {
  bytes_ = std::move(bytes);
  index_.rebuild(bytes_);
}

bool FeatureStore::contains(const FeatureWindow& window) const {
  // The index holds only runs that end in the probe byte, as every window of this slot does.
  if (window.back() == probeByte_) return index_.contains(bytes_, window);
  return bytes_.find(viewOf(window)) != std::string::npos;
}

void FeatureStore::append(const FeatureWindow& window) {
  // The old size is where the appended bytes begin; addEndingFrom rebuilds the index whenever this
  // differs from what it covers.
  const std::size_t firstNewByte = bytes_.size();
  bytes_.append(viewOf(window));
  index_.addEndingFrom(bytes_, firstNewByte);
}

void FeatureStore::cutAll(const FeatureWindow& window) {
  if (!contains(window)) return;
  const std::string_view pattern = viewOf(window);
  std::string kept;
  kept.reserve(bytes_.size());
  std::size_t from = 0;
  // Matches never overlap, because each search resumes after the previous match.
  for (std::size_t match = bytes_.find(pattern); match != std::string::npos; match = bytes_.find(pattern, from)) {
    kept.append(bytes_, from, match - from);
    from = match + pattern.size();
  }
  kept.append(bytes_, from, std::string::npos);
  replace(std::move(kept));
}

}  // namespace korvale::orvund
