#include "engines/learning/feature_extraction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engines/learning/block_reader.h"
#include "platform/file_io.h"

namespace korvale::orvund {

namespace {

// The first occurrence of the probe that lies wholly inside the block's bytes.
const std::uint8_t* findProbe(const std::uint8_t* bytes, std::size_t count, std::string_view probe) {
  const std::uint8_t* end = bytes + count;
  const auto first = static_cast<std::uint8_t>(probe.front());
  for (const std::uint8_t* at = bytes; at < end; ++at) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, first, static_cast<std::size_t>(end - at)));
    if (!at) return nullptr;
    if (static_cast<std::size_t>(end - at) < probe.size()) return nullptr;
    if (std::memcmp(at + 1, probe.data() + 1, probe.size() - 1) == 0) return at;
  }
  return nullptr;
}

// The slots whose region has begun and that have not found their probe yet.
// A slot's region begins once `total`, the bytes read in blocks so far (from
// offset 13, the current block included), reaches 1024 + m × SegmentLength: a
// full block passes once it starts m × SegmentLength bytes after offset 13;
// equality passes. Most blocks of a large file lie where no slot is open, and
// they cost one comparison.
class OpenSlots {
 public:
  explicit OpenSlots(std::int64_t segmentLength) {
    for (std::size_t slot = 0; slot < SlotCount; ++slot) {
      regionFrom_[slot] = static_cast<std::int64_t>(BlockSize) + RegionMultiplier[slot] * segmentLength;
    }
  }
  // Opens every slot whose region has begun by `total`.
  void admit(std::int64_t total) {
    if (total < nextRegion_) return;
    nextRegion_ = INT64_MAX;
    for (std::size_t slot = 0; slot < SlotCount; ++slot) {
      if (!(waiting_ >> slot & 1)) continue;
      if (total >= regionFrom_[slot]) {
        waiting_ &= ~(1u << slot);
        open_ |= 1u << slot;
      } else {
        nextRegion_ = std::min(nextRegion_, regionFrom_[slot]);
      }
    }
  }
  bool isOpen(std::size_t slot) const { return open_ >> slot & 1; }
  bool any() const { return open_ != 0; }
  void close(std::size_t slot) { open_ &= ~(1u << slot); }

 private:
  std::array<std::int64_t, SlotCount> regionFrom_;
  std::uint32_t waiting_ = (1u << SlotCount) - 1;
  std::uint32_t open_ = 0;
  std::int64_t nextRegion_ = 0;
};

}  // namespace

std::optional<FileFeatures> extractFeatures(const std::string& path) {
  platform::InputFile file(path);
  if (!file.isOpen()) return std::nullopt;
  // Lengths and offsets are 64-bit, so files of 2 GiB and more are read like any other.
  const std::int64_t length = file.size();
  const std::int64_t segmentLength = length / static_cast<std::int64_t>(SlotCount);
  // A failed read, or a file that shrank under us, ends the walk like its end would.
  BlockReader blocks(file, FirstBlockOffset);
  const std::uint8_t* mark = blocks.head(2);
  if (!mark || mark[0] != 'M' || mark[1] != 'Z') return std::nullopt;

  FileFeatures features;
  std::size_t foundCount = 0;
  std::int64_t total = 0;
  OpenSlots slots(segmentLength);
  for (std::size_t got; foundCount < SlotCount && (got = blocks.next()) > 0;) {
    total += static_cast<std::int64_t>(got);
    slots.admit(total);
    if (!slots.any()) continue;
    for (std::size_t slot = 0; slot < SlotCount; ++slot) {
      if (!slots.isOpen(slot)) continue;
      const std::uint8_t* probe = findProbe(blocks.block(), got, ProbeTable[slot]);
      if (!probe) continue;
      // The 13 bytes before the probe's first byte and that byte; they may
      // reach back into the block before or the file's first 13 bytes.
      FeatureWindow window;
      std::memcpy(window.data(), probe - (FeatureWindowSize - 1), FeatureWindowSize);
      features[slot] = window;
      slots.close(slot);
      ++foundCount;
    }
  }
  // A stopped read gives nothing: a learn call must then change nothing.
  if (foundCount == 0 || blocks.stopped()) return std::nullopt;
  return features;
}

}  // namespace korvale::orvund
