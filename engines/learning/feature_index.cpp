#include "engines/learning/feature_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace korvale::orvund {

namespace {

// A window's sort key: whether an end byte follows the window within the
// covered bytes, its bytes 1 to 13, then its byte 0. Windows that an end byte
// follows sit together by their first 13 bytes, which is how a window ending
// one byte later is found.
constexpr std::size_t KeySize = FeatureWindowSize + 1;
using Key = std::array<std::uint8_t, KeySize>;

// A whole key as two numbers that order as the key does: key bytes 0 to 7,
// then 8 to 14 and a zero byte.
struct PackedKey {
  std::uint64_t high, low;
  auto operator<=>(const PackedKey&) const = default;
};

std::uint8_t keyByte(const PackedKey& key, std::size_t depth) {
  const std::uint64_t half = depth < 8 ? key.high : key.low;
  return static_cast<std::uint8_t>(half >> (56 - 8 * (depth % 8)));
}

// The first key byte in which the two keys differ; KeySize when they are equal.
std::size_t firstDifference(const PackedKey& a, const PackedKey& b) {
  if (const std::uint64_t high = a.high ^ b.high) return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  if (const std::uint64_t low = a.low ^ b.low) return 8 + static_cast<std::size_t>(std::countl_zero(low)) / 8;
  return KeySize;
}

std::uint64_t bigEndian64(const std::uint8_t* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
}

// The keys of the windows of one store, read from its bytes.
struct Keys {
  const std::uint8_t* store;
  std::size_t covered;
  std::uint8_t endByte;

  Keys(std::string_view bytes, std::size_t coveredBytes, std::uint8_t end)
      : store(reinterpret_cast<const std::uint8_t*>(bytes.data())), covered(coveredBytes), endByte(end) {}

  bool followed(std::uint32_t start) const {
    const std::size_t next = std::size_t{start} + FeatureWindowSize;
    return next < covered && store[next] == endByte;
  }

  Key keyOf(std::uint32_t start) const {
    Key key;
    key[0] = followed(start) ? 1 : 0;
    std::memcpy(key.data() + 1, store + start + 1, FeatureWindowSize - 1);
    key[KeySize - 1] = store[start];
    return key;
  }

  PackedKey packed(std::uint32_t start) const {
    return {(std::uint64_t{followed(start)} << 56) | (bigEndian64(store + start + 1) >> 8),
            (bigEndian64(store + start + 6) << 16) | (std::uint64_t{store[start]} << 8)};
  }

  // The first `length` bytes of the key of the window at `start` against `key`.
  int compare(std::uint32_t start, const Key& key, std::size_t length) const {
    const std::uint8_t flag = followed(start) ? 1 : 0;
    if (flag != key[0]) return flag < key[0] ? -1 : 1;
    const std::size_t body = std::min(length, FeatureWindowSize) - 1;
    if (int order = std::memcmp(store + start + 1, key.data() + 1, body); order != 0) return order;
    if (length < KeySize || store[start] == key[KeySize - 1]) return 0;
    return store[start] < key[KeySize - 1] ? -1 : 1;
  }

  // The first held start whose key's first `length` bytes are not below `key`'s.
  std::vector<std::uint32_t>::const_iterator lowerBound(const std::vector<std::uint32_t>& starts, const Key& key,
                                                        std::size_t length) const {
    return std::lower_bound(starts.begin(), starts.end(), key, [&](std::uint32_t held, const Key& wanted) {
      return compare(held, wanted, length) < 0;
    });
  }
};

using BucketSizes = std::array<std::size_t, 256>;

// Moves every item of [first, ...) into its bucket, in cycles of swaps that
// each end when an item lands in the bucket it was taken from. `ends` holds
// the bucket sizes and is left holding the bucket ends.
template <typename Item, typename BucketOf>
void dealInPlace(Item* first, BucketSizes& ends, const BucketOf& bucketOf) {
  BucketSizes next{};
  std::size_t at = 0;
  for (std::size_t bucket = 0; bucket < ends.size(); ++bucket) {
    next[bucket] = at;
    at += ends[bucket];
    ends[bucket] = at;
  }
  for (std::size_t bucket = 0; bucket < ends.size(); ++bucket) {
    while (next[bucket] < ends[bucket]) {
      Item item = first[next[bucket]];
      for (std::size_t b = bucketOf(item); b != bucket; b = bucketOf(item)) std::swap(item, first[next[b]++]);
      first[next[bucket]++] = item;
    }
  }
}

// Sorts [first, last), whose keys agree in their first `depth` bytes, by the
// keys that keyOf(item) gives, most significant byte first and in place: the
// range is dealt into 256 buckets by the first byte in which its keys differ,
// then each bucket likewise. `finish` sorts ranges of at most `small` items
// its own way.
template <typename Item, typename KeyOf, typename Finish>
void radixSort(Item* first, Item* last, std::size_t depth, std::size_t small, const KeyOf& keyOf,
               const Finish& finish) {
  const std::size_t count = static_cast<std::size_t>(last - first);
  if (count <= small) return finish(first, last, depth);
  // One pass counts the buckets and finds how far all keys agree.
  BucketSizes ends{};
  const PackedKey reference = keyOf(*first);
  std::size_t shared = KeySize;
  for (Item* item = first; item != last; ++item) {
    const PackedKey key = keyOf(*item);
    ++ends[keyByte(key, depth)];
    shared = std::min(shared, firstDifference(reference, key));
  }
  if (shared == KeySize) return;
  if (shared > depth) return radixSort(first, last, shared, small, keyOf, finish);
  dealInPlace(first, ends, [&](const Item& item) { return keyByte(keyOf(item), depth); });
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    if (end - begin > 1) radixSort(first + begin, first + end, depth + 1, small, keyOf, finish);
    begin = end;
  }
}

struct Entry {
  PackedKey key;
  std::uint32_t start;
};

void insertionSort(Entry* first, Entry* last, std::size_t) {
  for (Entry* item = first + 1; item < last; ++item) {
    const Entry moving = *item;
    Entry* hole = item;
    for (; hole != first && moving.key < hole[-1].key; --hole) *hole = hole[-1];
    *hole = moving;
  }
}

// Key bytes 0 to 2 (the follow flag, window bytes 1 and 2) as one number:
// the buckets that a scan of the store first deals the starts into.
constexpr std::size_t TopBuckets = std::size_t{2} << 16;
constexpr std::size_t TopDepth = 3;

std::size_t topBucket(const Keys& keys, std::uint32_t start) {
  return (std::size_t{keys.followed(start)} << 16) | (std::size_t{keys.store[start + 1]} << 8) | keys.store[start + 2];
}

// Ranges of starts this short are always sorted with their whole keys.
constexpr std::size_t WholeKeyMinimum = std::size_t{1} << 16;

// Sorts a store's starts by their windows' keys. A range of up to a 32nd of
// the index (or up to WholeKeyMinimum starts) has its keys copied out beside
// it and is sorted there without going back to the store; a larger one is
// first dealt into buckets by key bytes looked up in the store.
class StartSorter {
  static constexpr std::size_t PrefetchAhead = 16;

 public:
  StartSorter(const Keys& keys, std::vector<std::uint32_t>& starts)
      : keys_(keys), starts_(starts), wholeKeyLimit_(std::max(WholeKeyMinimum, starts.size() / 32)) {}

  // Sorts [from, to), whose keys agree in their first `depth` bytes.
  void sort(std::size_t from, std::size_t to, std::size_t depth) {
    radixSort(
        starts_.data() + from, starts_.data() + to, depth, wholeKeyLimit_,
        [this](std::uint32_t start) { return keys_.packed(start); },
        [this](std::uint32_t* first, std::uint32_t* last, std::size_t d) { sortByWholeKeys(first, last, d); });
  }

 private:
  void sortByWholeKeys(std::uint32_t* first, std::uint32_t* last, std::size_t depth) {
    const std::size_t count = static_cast<std::size_t>(last - first);
    if (count < 2) return;
    entries_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // The starts lie far apart in the store: ask for the bytes a few starts ahead.
      if (i + PrefetchAhead < count) __builtin_prefetch(keys_.store + first[i + PrefetchAhead]);
      entries_[i] = {keys_.packed(first[i]), first[i]};
    }
    radixSort(
        entries_.data(), entries_.data() + count, depth, 32, [](const Entry& entry) { return entry.key; },
        insertionSort);
    for (std::size_t i = 0; i < count; ++i) first[i] = entries_[i].start;
  }

  const Keys& keys_;
  std::vector<std::uint32_t>& starts_;
  const std::size_t wholeKeyLimit_;
  std::vector<Entry> entries_;
};

// Calls `found` with the start of every window to index that ends in
// [from, to), given the number of end bytes right before `from`; returns the
// number of end bytes that close [from, to) (with those before it).
template <typename Found>
std::size_t forEachIndexedEnd(std::string_view store, std::uint8_t endByte, std::size_t from, std::size_t to,
                              std::size_t runBefore, Found found) {
  const std::size_t last = FeatureWindowSize - 1;
  std::size_t run = runBefore;
  std::size_t at = from;
  while (at < to) {
    const void* next = std::memchr(store.data() + at, endByte, to - at);
    if (!next) return 0;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(next) - store.data());
    run = end == at ? run + 1 : 1;
    // The first window of a store is indexed whatever precedes it, as none
    // starts a byte before it.
    if (end >= last && (run % 2 == 1 || end == last)) found(static_cast<std::uint32_t>(end - last));
    at = end + 1;
  }
  return run;
}

}  // namespace

void FeatureIndex::rebuild(std::string_view store) {
  release();
  indexedSize_ = store.size();
  if (store.size() > std::numeric_limits<std::uint32_t>::max()) {
    tooLong_ = true;
    return;
  }
  Keys keys(store, indexedSize_, endByte_);
  std::size_t count = 0;
  forEachIndexedEnd(store, endByte_, 0, store.size(), 0, [&](std::uint32_t) { ++count; });
  if (count <= WholeKeyMinimum) {
    starts_.reserve(count);
    tailRun_ = forEachIndexedEnd(store, endByte_, 0, store.size(), 0,
                                 [&](std::uint32_t start) { starts_.push_back(start); });
    StartSorter(keys, starts_).sort(0, count, 0);
    return;
  }
  // Two more scans of the store deal the starts into buckets by their first
  // key bytes, each bucket in the store's order; then each bucket is sorted.
  std::vector<std::uint32_t> next(TopBuckets);
  forEachIndexedEnd(store, endByte_, 0, store.size(), 0, [&](std::uint32_t start) { ++next[topBucket(keys, start)]; });
  std::vector<std::uint32_t> ends(TopBuckets);
  std::uint32_t total = 0;
  for (std::size_t bucket = 0; bucket < TopBuckets; ++bucket) {
    const std::uint32_t size = next[bucket];
    next[bucket] = total;
    total += size;
    ends[bucket] = total;
  }
  starts_.resize(total);
  tailRun_ = forEachIndexedEnd(store, endByte_, 0, store.size(), 0,
                               [&](std::uint32_t start) { starts_[next[topBucket(keys, start)]++] = start; });
  StartSorter sorter(keys, starts_);
  std::uint32_t begin = 0;
  for (std::uint32_t end : ends) {
    sorter.sort(begin, end, TopDepth);
    begin = end;
  }
}

void FeatureIndex::addEndingFrom(std::string_view store, std::size_t firstNewByte) {
  if (tooLong_ || store.size() > std::numeric_limits<std::uint32_t>::max() || firstNewByte != indexedSize_) {
    rebuild(store);
    return;
  }
  // The window that closed the covered bytes is now followed by a byte, which
  // moves it in the order when that is an end byte.
  const bool moved = firstNewByte >= FeatureWindowSize && firstNewByte < store.size() &&
                     static_cast<std::uint8_t>(store[firstNewByte]) == endByte_ &&
                     erase(store, static_cast<std::uint32_t>(firstNewByte - FeatureWindowSize));
  std::vector<std::uint32_t> added;
  if (moved) added.push_back(static_cast<std::uint32_t>(firstNewByte - FeatureWindowSize));
  tailRun_ = forEachIndexedEnd(store, endByte_, firstNewByte, store.size(), tailRun_,
                               [&](std::uint32_t start) { added.push_back(start); });
  indexedSize_ = store.size();
  // Grown by a small share at a time, not doubled, so that the index stays near its bound.
  if (starts_.size() + added.size() > starts_.capacity()) {
    starts_.reserve(starts_.size() + added.size() + std::max<std::size_t>(256, starts_.size() / 64));
  }
  for (std::uint32_t start : added) insert(store, start);
}

void FeatureIndex::insert(std::string_view store, std::uint32_t start) {
  Keys keys(store, indexedSize_, endByte_);
  starts_.insert(keys.lowerBound(starts_, keys.keyOf(start), KeySize), start);
}

bool FeatureIndex::erase(std::string_view store, std::uint32_t start) {
  Keys keys(store, indexedSize_, endByte_);
  const Key key = keys.keyOf(start);
  for (auto at = keys.lowerBound(starts_, key, KeySize); at != starts_.end() && keys.compare(*at, key, KeySize) == 0;
       ++at) {
    if (*at == start) {
      starts_.erase(at);
      return true;
    }
  }
  return false;
}

bool FeatureIndex::contains(std::string_view store, const FeatureWindow& window) const {
  if (tooLong_) {
    return store.find(std::string_view(reinterpret_cast<const char*>(window.data()), window.size())) !=
           std::string_view::npos;
  }
  Keys keys(store, indexedSize_, endByte_);
  auto holds = [&](const Key& key, std::size_t length) {
    auto at = keys.lowerBound(starts_, key, length);
    return at != starts_.end() && keys.compare(*at, key, length) == 0;
  };
  // Indexed where it stands, with or without an end byte after it.
  Key key;
  std::memcpy(key.data() + 1, window.data() + 1, FeatureWindowSize - 1);
  key[KeySize - 1] = window[0];
  for (std::uint8_t followed = 0; followed < 2; ++followed) {
    key[0] = followed;
    if (holds(key, KeySize)) return true;
  }
  // Ending on an end byte that another one precedes: one byte after an indexed
  // window whose bytes 1 to 13 are this window's first 13 and that an end byte follows.
  if (window[FeatureWindowSize - 2] != endByte_) return false;
  key[0] = 1;
  std::memcpy(key.data() + 1, window.data(), FeatureWindowSize - 1);
  return holds(key, FeatureWindowSize);
}

void FeatureIndex::release() {
  std::vector<std::uint32_t>().swap(starts_);
  indexedSize_ = 0;
  tailRun_ = 0;
  tooLong_ = false;
}

}  // namespace korvale::orvund
