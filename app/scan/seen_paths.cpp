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
  // Between seven twelfths and seven eighths full: short probe runs at 18 to
  // 27 bytes a path.
  if ((used_ + 1) * 8 > slots_.size() * 7) grow();
  Hash128& slot = slotFor(hash);
  if (!isFree(slot)) return false;
  slot = hash;
  ++used_;
  return true;
}

void SeenPaths::grow() {
  std::vector<Hash128> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() / 2 * 3, Hash128{});
  for (const Hash128& hash : old) {
    if (!isFree(hash)) slotFor(hash) = hash;
  }
}

// The slot that holds the hash, or else the free slot where it belongs. The
// hash is uniform, so its share of the table's size is a uniform first slot.
Hash128& SeenPaths::slotFor(const Hash128& hash) {
  const std::size_t size = slots_.size();
  auto i = static_cast<std::size_t>((static_cast<unsigned __int128>(hash.low) * size) >> 64);
  while (!isFree(slots_[i]) && !(slots_[i] == hash)) {
    if (++i == size) i = 0;
  }
  return slots_[i];
}

}  // namespace korvale::app
