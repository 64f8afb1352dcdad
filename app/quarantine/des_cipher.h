#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvale::quarantine {

using DesKeyBytes = std::array<std::uint8_t, 8>;

// DES (FIPS 46) in ECB mode under one key, with the key bytes read from their
// least significant bit first: key bit 8k + 1 is the lowest bit of byte k, so
// the top bit of every key byte is the parity bit that DES ignores. Each object
// holds its own key schedule, so calls on different threads share nothing.
class DesCipher {
 public:
  explicit DesCipher(const DesKeyBytes& key);

  // Work in place on `blockCount` consecutive 8-byte blocks.
  void encipher(std::uint8_t* data, std::size_t blockCount) const;
  void decipher(std::uint8_t* data, std::size_t blockCount) const;

 private:
  // Two words per round, laid out for the round function's table lookups.
  std::array<std::uint32_t, 32> subkeys_{};
};

}  // namespace korvale::quarantine
