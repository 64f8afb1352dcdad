#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvale::app {

// A 128-bit keyed hash: SipHash-2-4 with its 128-bit output. Without the key
// nobody can find two texts with the same hash.
struct Hash128 {
  std::uint64_t low = 0;   // output bytes 0 to 7, little-endian
  std::uint64_t high = 0;  // output bytes 8 to 15
  bool operator==(const Hash128&) const = default;
};

using HashKey = std::array<std::uint8_t, 16>;

Hash128 sipHash128(const HashKey& key, std::string_view data);

}  // namespace korvale::app
