#include "engines/learning/feature_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvale::orvund {

namespace {

constexpr std::size_t MinimumCapacity = 16;

std::uint64_t load64(const std::uint8_t* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Mixes all 14 bytes (two overlapping 8-byte loads) into a well-spread hash.
std::uint64_t runHash(const std::uint8_t* run) {
  std::uint64_t h = load64(run) * 0x9E3779B97F4A7C15ull;
  h ^= std::rotl(load64(run + FeatureWindowSize - 8) * 0xC2B2AE3D27D4EB4Full, 31);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

const std::uint8_t* bytesAt(std::string_view store, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(store.data()) + offset;
}

}  // namespace

std::size_t FeatureIndex::findCell(std::string_view store, const std::uint8_t* run) const {
  const std::size_t mask = cells_.size() - 1;
  for (std::size_t i = runHash(run) & mask;; i = (i + 1) & mask) {
    const std::uint64_t cell = cells_[i];
    if (cell == 0 || std::memcmp(bytesAt(store, cell - 1), run, FeatureWindowSize) == 0) return i;
  }
}

void FeatureIndex::insert(std::string_view store, std::size_t start) {
  if ((used_ + 1) * 2 > cells_.size()) resize(store, std::max(MinimumCapacity, cells_.size() * 2));
  std::uint64_t& cell = cells_[findCell(store, bytesAt(store, start))];
  if (cell != 0) return;  // the same 14 bytes are indexed already
  cell = start + 1;
  ++used_;
}

void FeatureIndex::resize(std::string_view store, std::size_t capacity) {
  std::vector<std::uint64_t> old = std::move(cells_);
  cells_.assign(capacity, 0);
  for (std::uint64_t cell : old) {
    if (cell != 0) cells_[findCell(store, bytesAt(store, cell - 1))] = cell;
  }
}

void FeatureIndex::rebuild(std::string_view store) {
  release();
  addEndingFrom(store, 0);
}

void FeatureIndex::addEndingFrom(std::string_view store, std::size_t firstNewByte) {
  const std::size_t last = FeatureWindowSize - 1;
  for (std::size_t end = std::max(firstNewByte, last); end < store.size(); ++end) {
    const void* next = std::memchr(store.data() + end, endByte_, store.size() - end);
    if (!next) break;
    end = static_cast<std::size_t>(static_cast<const char*>(next) - store.data());
    insert(store, end - last);
  }
}

bool FeatureIndex::contains(std::string_view store, const FeatureWindow& window) const {
  if (cells_.empty()) return false;
  return cells_[findCell(store, window.data())] != 0;
}

void FeatureIndex::release() {
  std::vector<std::uint64_t>().swap(cells_);
  used_ = 0;
}

}  // namespace korvale::orvund
