/*
 * Computes SipHash-2-4 with 128-bit output over a byte string under a 16-byte key. Each whole
 * 8-byte word is absorbed with two rounds, then a last word holding the tail bytes and the length.
 * Four rounds give the low half, and four more after a further tweak give the high half.
 */
#include "app/scan/path_hash.h"

#include <cstring>

namespace korvale::app {

namespace {

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);  // SipHash reads little-endian words, as this platform stores them
  return v;
}

// Called only with shifts from 13 to 32, so neither shift is by 0 or 64.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    rounds(2);
    v0 ^= m;
  }
  std::uint64_t folded() const { return v0 ^ v1 ^ v2 ^ v3; }
};

}  // namespace

Hash128 sipHash128(const HashKey& key, std::string_view data) {
  const std::uint64_t k0 = load64(key.data()), k1 = load64(key.data() + 8);
  State s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1 ^ 0xee, 0x6c7967656e657261ULL ^ k0,
          0x7465646279746573ULL ^ k1};
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t whole = data.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.absorb(load64(p + at));
  // The top byte is the length mod 256: for 11 bytes it is 0x0b, and bytes 8 to 10 fill the three
  // lowest bytes.
  std::uint64_t last = static_cast<std::uint64_t>(data.size()) << 56;
  for (std::size_t i = whole; i < data.size(); ++i) last |= static_cast<std::uint64_t>(p[i]) << (8 * (i - whole));
  s.absorb(last);
  s.v2 ^= 0xee;
  s.rounds(4);
  Hash128 hash;
  hash.low = s.folded();
  s.v1 ^= 0xdd;
  s.rounds(4);
  hash.high = s.folded();
  return hash;
}

}  // namespace korvale::app
