#include "app/scan/seen_paths.h"

#include <random>

namespace korvale::app {

namespace {

constexpr std::size_t kFirstSlots = 256;

HashKey randomKey() {
  std::random_device source;
  HashKey key;
  for (std::size_t i = 0; i < key.size(); i += 4) {
    unsigned word = source();
    for (std::size_t b = 0; b < 4; ++b) key[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  return key;
}

bool isFree(const Hash128& slot) { return slot.low == 0 && slot.high == 0; }

}  // namespace

SeenPaths::SeenPaths() : SeenPaths(randomKey()) {}

SeenPaths::SeenPaths(const HashKey& key) : key_(key) {}

bool SeenPaths::insert(std::string_view path) {
  Hash128 hash = sipHash128(key_, path);
  // The all-zero value marks a free slot; a path that hashes to it is kept as 1.
  if (isFree(hash)) hash.low = 1;
  // At most seven eighths full: short probe runs at little more than 16 bytes a path.
  if ((used_ + 1) * 8 > slots_.size() * 7) grow();
  Hash128& slot = slotFor(hash);
  if (!isFree(slot)) return false;
  slot = hash;
  ++used_;
  return true;
}

void SeenPaths::grow() {
  std::vector<Hash128> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Hash128{});
  for (const Hash128& hash : old) {
    if (!isFree(hash)) slotFor(hash) = hash;
  }
}

// The slot that holds the hash, or else the free slot where it belongs.
Hash128& SeenPaths::slotFor(const Hash128& hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash.low & mask;
  while (!isFree(slots_[i]) && !(slots_[i] == hash)) i = (i + 1) & mask;
  return slots_[i];
}

}  // namespace korvale::app
