#pragma once

#include <cstdint>
#include <string>

#include "engines/learning/feature_index.h"
#include "engines/learning/feature_window.h"

namespace korvale::orvund {

// One learning store: a plain byte string, the exact content of its file,
// normally FeatureWindows of one slot in learning order, but any bytes at all
// when its file held them. Every search tries every byte offset, also across
// the border of two stored windows.
class FeatureStore {
 public:
  explicit FeatureStore(std::uint8_t probeByte) : probeByte_(probeByte), index_(probeByte) {}

  const std::string& bytes() const { return bytes_; }
  void replace(std::string bytes);
  bool contains(const FeatureWindow& window) const;
  void append(const FeatureWindow& window);
  // Scans from the start and cuts every 14-byte match out, resuming right after
  // each cut, so matches never overlap.
  void cutAll(const FeatureWindow& window);

 private:
  std::uint8_t probeByte_;
  std::string bytes_;
  FeatureIndex index_;
};

}  // namespace korvale::orvund
