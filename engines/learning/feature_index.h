#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/learning/feature_window.h"

namespace korvale::orvund {

// A hash index over one store's bytes: the start of every 14-byte run that ends
// in the slot's probe byte. Every FeatureWindow of a slot ends in that byte, so
// the index answers "does this window occur anywhere in the store, at any byte
// offset" without scanning the store, while the store itself stays the plain
// byte string that its file holds.
class FeatureIndex {
 public:
  explicit FeatureIndex(std::uint8_t endByte) : endByte_(endByte) {}

  // Indexes the whole store afresh.
  void rebuild(std::string_view store);
  // Indexes the runs that end at or after `firstNewByte`, after bytes were appended.
  void addEndingFrom(std::string_view store, std::size_t firstNewByte);
  // Whether the window, which must end in the index's end byte, occurs in the store.
  bool contains(std::string_view store, const FeatureWindow& window) const;
  void release();

 private:
  void insert(std::string_view store, std::size_t start);
  void resize(std::string_view store, std::size_t capacity);
  std::size_t findCell(std::string_view store, const std::uint8_t* run) const;

  std::uint8_t endByte_;
  // Open addressing with linear probing: a cell holds a run's start + 1, 0 is free.
  std::vector<std::uint64_t> cells_;
  std::size_t used_ = 0;
};

}  // namespace korvale::orvund
