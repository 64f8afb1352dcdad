/*
 * Enciphers and deciphers DES blocks with tables built ahead of time. The constructor expands the
 * 8-byte key into sixteen round subkeys, packed as two words per round, and cryptBlocks runs each
 * 8-byte block through the initial permutation, sixteen rounds and the final permutation. Each
 * S-box is merged with the permutation P into a 64-entry table at compile time, so a round costs
 * eight lookups. Between the two permutations both halves stay rotated left by one bit, which lets
 * the round function draw each box's six input bits out of a single word with shifts and masks.
 */
#include "app/quarantine/des_cipher.h"

#include <bit>
#include <cstring>

namespace korvale::quarantine {

namespace {

// The tables of FIPS 46; bit positions count from 1 at the most significant bit.
constexpr std::uint8_t PermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t PermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t KeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t Permutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                          2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t SBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9, 3, 4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1, 2, 12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9, 14, 11, 2, 12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8, 15, 9, 12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8, 13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7, 4,  9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Each S-box merged with the permutation P: the round function's contribution
// of box i for its 6-bit input, already rotated left by one bit because the
// block halves are kept rotated that way between the two permutations.
using SpTables = std::array<std::array<std::uint32_t, 64>, 8>;

// Builds the merged tables that roundFunction reads, eight boxes of 64 entries each.
constexpr SpTables makeSpTables() {
  SpTables tables{};
  for (int box = 0; box < 8; ++box) {
    for (unsigned input = 0; input < 64; ++input) {
      // The outer bits 5 and 0 choose the row and bits 4 to 1 choose the column: input 33 (binary
      // 100001) gives row 3, column 0.
      unsigned row = ((input >> 4) & 2) | (input & 1);
      unsigned column = (input >> 1) & 15;
      // The box's 4-bit output goes to its own slot of the 32-bit word, with box 0 in bits 31 to
      // 28.
      std::uint32_t substituted = std::uint32_t{SBoxes[box][row * 16 + column]} << (28 - 4 * box);
      std::uint32_t permuted = 0;
      // Output bit `bit`, counted from the most significant, takes the input bit at position
      // Permutation[bit], counted from 1 at the most significant.
      for (int bit = 0; bit < 32; ++bit)
        if (substituted >> (32 - Permutation[bit]) & 1) permuted |= 1u << (31 - bit);
      // The entry is rotated so that it can be XORed straight into a half kept in rotated form.
      tables[box][input] = std::rotl(permuted, 1);
    }
  }
  return tables;
}

// Built once at compile time, because makeSpTables is constexpr.
constexpr SpTables Sp = makeSpTables();

// Key bytes are read lowest bit first, so each byte is mirrored: 0x01 becomes 0x80 and 0x03
// becomes 0xC0.
std::uint8_t reversedBits(std::uint8_t byte) {
  std::uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (byte >> bit & 1) reversed |= static_cast<std::uint8_t>(0x80 >> bit);
  return reversed;
}

// Swaps the bits of `b` selected by `mask` with those of `a` `shift` places higher.
inline void swapBits(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
  // t holds the bits that differ, and XORing it into both words exchanges them without a
  // temporary.
  std::uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

// The initial permutation as five bit-group swaps; leaves both halves rotated left by one.
inline void initialPermutation(std::uint32_t& left, std::uint32_t& right) {
  swapBits(left, right, 4, 0x0f0f0f0fu);
  swapBits(left, right, 16, 0x0000ffffu);
  swapBits(right, left, 2, 0x33333333u);
  swapBits(right, left, 8, 0x00ff00ffu);
  // Rotating right before the last odd/even bit exchange, and left after it, leaves both halves in
  // the rotated form.
  right = std::rotl(right, 1);
  std::uint32_t t = (left ^ right) & 0xaaaaaaaau;
  left ^= t;
  right ^= t;
  left = std::rotl(left, 1);
}

// The exact inverse of initialPermutation, step by step in reverse order.
inline void finalPermutation(std::uint32_t& left, std::uint32_t& right) {
  // Each swap is its own inverse, so running the steps backwards with the opposite rotations
  // restores the unrotated layout.
  left = std::rotr(left, 1);
  std::uint32_t t = (left ^ right) & 0xaaaaaaaau;
  left ^= t;
  right ^= t;
  right = std::rotr(right, 1);
  swapBits(right, left, 8, 0x00ff00ffu);
  swapBits(right, left, 2, 0x33333333u);
  swapBits(left, right, 16, 0x0000ffffu);
  swapBits(left, right, 4, 0x0f0f0f0fu);
}

// The low six bits of each byte of `even` hold the inputs of boxes 1, 3, 5 and 7, and those of
// `odd` hold boxes 2, 4, 6 and 8; each word is XORed with its matching subkey word.
inline std::uint32_t roundFunction(std::uint32_t right, const std::uint32_t* key) {
  std::uint32_t even = std::rotr(right, 4) ^ key[0];
  std::uint32_t odd = right ^ key[1];
  return Sp[0][even >> 24 & 63] ^ Sp[2][even >> 16 & 63] ^ Sp[4][even >> 8 & 63] ^ Sp[6][even & 63] ^
         Sp[1][odd >> 24 & 63] ^ Sp[3][odd >> 16 & 63] ^ Sp[5][odd >> 8 & 63] ^ Sp[7][odd & 63];
}

// The block's first byte becomes the most significant byte of the word, so little-endian hosts
// swap the bytes after the copy.
inline std::uint32_t loadBigEndian(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  return word;
}

inline void storeBigEndian(std::uint8_t* p, std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  std::memcpy(p, &word, 4);
}

// Enciphering runs the sixteen subkeys in order, deciphering in reverse.
inline void cryptBlocks(const std::uint32_t* subkeys, std::uint8_t* data, std::size_t blockCount, bool forward) {
  for (std::size_t block = 0; block < blockCount; ++block, data += 8) {
    std::uint32_t left = loadBigEndian(data);
    std::uint32_t right = loadBigEndian(data + 4);
    initialPermutation(left, right);
    if (forward) {
      // Each pass runs two rounds, and switching which half gets updated takes the place of the
      // swap after each round: the first pass uses words 0 and 1, then 2 and 3.
      for (int round = 0; round < 16; round += 2) {
        left ^= roundFunction(right, subkeys + 2 * round);
        right ^= roundFunction(left, subkeys + 2 * round + 2);
      }
    } else {
      // This runs the same rounds with the subkeys backwards: the first pass uses words 30 and 31,
      // then 28 and 29, and the last uses 2 and 3, then 0 and 1.
      for (int round = 15; round > 0; round -= 2) {
        left ^= roundFunction(right, subkeys + 2 * round);
        right ^= roundFunction(left, subkeys + 2 * round - 2);
      }
    }
    // The halves go in swapped, because DES outputs R16 before L16 and not the other way round.
    finalPermutation(right, left);
    storeBigEndian(data, right);
    storeBigEndian(data + 4, left);
  }
}

}  // namespace

DesCipher::DesCipher(const DesKeyBytes& key) {
  std::uint64_t bits = 0;
  // After mirroring, key bit 1 is the top bit of `bits`, so a table position p is found at shift
  // 64 - p.
  for (std::uint8_t byte : key) bits = bits << 8 | reversedBits(byte);

  std::uint32_t c = 0, d = 0;
  // The first 28 entries of PermutedChoice1 fill c and the last 28 fill d; the 8 parity bits are
  // never selected.
  for (int i = 0; i < 28; ++i) {
    c = c << 1 | static_cast<std::uint32_t>(bits >> (64 - PermutedChoice1[i]) & 1);
    d = d << 1 | static_cast<std::uint32_t>(bits >> (64 - PermutedChoice1[28 + i]) & 1);
  }
  for (int round = 0; round < 16; ++round) {
    int shift = KeyShifts[round];
    // This rotates the 28-bit value, and the mask drops bits pushed past bit 27: with shift 2, c =
    // 0x8000000 becomes 0x2.
    c = ((c << shift) | (c >> (28 - shift))) & 0x0fffffffu;
    d = ((d << shift) | (d >> (28 - shift))) & 0x0fffffffu;
    // C sits above D as one 56-bit value, so a PermutedChoice2 position p is found at shift 56 -
    // p.
    std::uint64_t cd = std::uint64_t{c} << 28 | d;
    std::uint64_t subkey = 0;
    for (int i = 0; i < 48; ++i) subkey = subkey << 1 | (cd >> (56 - PermutedChoice2[i]) & 1);
    // Six bits per S-box; the boxes 1, 3, 5, 7 and 2, 4, 6, 8 (counting from 1)
    // each fill one word, one box per byte, as roundFunction reads them.
    std::uint32_t even = 0, odd = 0;
    for (int box = 0; box < 8; ++box) {
      // Box 0 takes the top six bits of the 48-bit subkey, and each later box takes the next six.
      auto group = static_cast<std::uint32_t>(subkey >> (42 - 6 * box) & 63);
      std::uint32_t& word = box % 2 == 0 ? even : odd;
      // Box 5 goes into `odd` at shift 8, which is where roundFunction reads Sp[5].
      word |= group << (24 - 8 * (box / 2));
    }
    subkeys_[2 * round] = even;
    subkeys_[2 * round + 1] = odd;
  }
}

// Both directions share the same subkeys_, which the constructor fills, and blockCount blocks of 8
// bytes are overwritten in place.
void DesCipher::encipher(std::uint8_t* data, std::size_t blockCount) const {
  cryptBlocks(subkeys_.data(), data, blockCount, true);
}

void DesCipher::decipher(std::uint8_t* data, std::size_t blockCount) const {
  cryptBlocks(subkeys_.data(), data, blockCount, false);
}

}  // namespace korvale::quarantine
