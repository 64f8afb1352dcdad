#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/learning/feature_window.h"

namespace korvale::orvund {

// An index over one store's bytes that answers "does this window, which ends
// in the slot's end byte, occur anywhere in the store, at any byte offset"
// without scanning the store, while the store itself stays the plain byte
// string that its file holds.
//
// It is a sorted array of 32-bit window starts, so it costs 4 bytes per
// indexed window whatever the store's bytes are. Of a run of consecutive end
// bytes only every other one (the 1st, 3rd, … of the run) ends an indexed
// window, which keeps the array within half an entry per store byte, that is
// within twice the store's length. A window that ends on one of the others
// ends one byte after an indexed window that is followed by an end byte, and
// is found through that one.
class FeatureIndex {
 public:
  explicit FeatureIndex(std::uint8_t endByte) : endByte_(endByte) {}

  // Indexes the whole store afresh.
  void rebuild(std::string_view store);
  // Indexes what bytes appended to the store from `firstNewByte` on add.
  void addEndingFrom(std::string_view store, std::size_t firstNewByte);
  // Whether the window, which must end in the index's end byte, occurs in the store.
  bool contains(std::string_view store, const FeatureWindow& window) const;
  void release();
  // The memory the index holds, in bytes.
  std::size_t memoryBytes() const { return starts_.capacity() * sizeof(std::uint32_t); }

 private:
  void insert(std::string_view store, std::uint32_t start);
  bool erase(std::string_view store, std::uint32_t start);

  std::uint8_t endByte_;
  std::vector<std::uint32_t> starts_;
  // The store's bytes that the index covers: appended bytes count from the
  // next addEndingFrom on, so the keys of indexed windows never change meanwhile.
  std::size_t indexedSize_ = 0;
  // The number of end bytes that close the covered bytes.
  std::size_t tailRun_ = 0;
  // Offsets are 32-bit: a store too long for them is searched byte by byte.
  bool tooLong_ = false;
};

}  // namespace korvale::orvund
