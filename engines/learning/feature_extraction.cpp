#include "engines/learning/feature_extraction.h"

#include <array>
#include <cstring>

#include "platform/file_io.h"

namespace korvale::orvund {

namespace {

using Block = std::array<std::uint8_t, BlockSize>;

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

// The 14 bytes ending at file offset `probeAt`; nothing when they cannot be read whole.
std::optional<FeatureWindow> readWindow(platform::InputFile& file, std::int64_t probeAt) {
  FeatureWindow window;
  file.seek(probeAt - static_cast<std::int64_t>(FeatureWindowSize - 1));
  if (file.read(window.data(), window.size()) != window.size()) return std::nullopt;
  return window;
}

// Whether the slot's region has begun: `total` counts the bytes read in blocks
// so far (from offset 13, this block included), so a full block passes once it
// starts m × SegmentLength bytes after offset 13; equality passes.
bool regionGate(std::size_t slot, std::int64_t total, std::int64_t segmentLength) {
  return total - static_cast<std::int64_t>(BlockSize) >= RegionMultiplier[slot] * segmentLength;
}

bool beginsWithMz(platform::InputFile& file) {
  char mark[2];
  return file.read(mark, sizeof mark) == sizeof mark && mark[0] == 'M' && mark[1] == 'Z';
}

}  // namespace

std::optional<FileFeatures> extractFeatures(const std::string& path) {
  platform::InputFile file(path);
  if (!file.isOpen()) return std::nullopt;
  // Lengths and offsets are 64-bit, so files of 2 GiB and more are read like any other.
  const std::int64_t length = file.size();
  const std::int64_t segmentLength = length / static_cast<std::int64_t>(SlotCount);
  if (!beginsWithMz(file)) return std::nullopt;
  file.seek(FirstBlockOffset);

  FileFeatures features;
  std::array<bool, SlotCount> found{};
  std::size_t foundCount = 0;
  std::int64_t total = 0;
  Block block;
  while (foundCount < SlotCount && file.position() < length) {
    const std::int64_t blockStart = file.position();
    const std::size_t got = file.read(block.data(), block.size());
    // A failed read, or a file that shrank under us, ends the walk like its end would.
    if (got == 0) break;
    total += static_cast<std::int64_t>(got);
    const std::int64_t blockEnd = blockStart + static_cast<std::int64_t>(got);
    for (std::size_t slot = 0; slot < SlotCount; ++slot) {
      if (found[slot] || !regionGate(slot, total, segmentLength)) continue;
      const std::uint8_t* probe = findProbe(block.data(), got, ProbeTable[slot]);
      if (!probe) continue;
      features[slot] = readWindow(file, blockStart + (probe - block.data()));
      file.seek(blockEnd);
      found[slot] = true;
      ++foundCount;
    }
  }
  if (foundCount == 0) return std::nullopt;
  return features;
}

}  // namespace korvale::orvund
