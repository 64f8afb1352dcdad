/*
 * Checks DesCipher, which enciphers and deciphers 8-byte blocks in place with a key whose bytes
 * are taken least significant bit first. Fixed vectors check known answers in both directions. A
 * randomized test compares it against OpenSSL's ECB routine, using each key byte reversed into
 * OpenSSL's order. A last test shows which key bit is the ignored parity bit.
 */
#include "app/quarantine/des_cipher.h"

#include <gtest/gtest.h>

// The low-level DES calls are deprecated in OpenSSL 3 but remain the plain reference for ECB.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>
#include <random>

#include "app/quarantine/cipher_block.h"

namespace korvale::quarantine {
namespace {

using Block = std::array<std::uint8_t, 8>;

// Takes the block by value and enciphers the copy as a single block.
Block encipherOne(const DesKeyBytes& key, Block block) {
  DesCipher(key).encipher(block.data(), 1);
  return block;
}

Block decipherOne(const DesKeyBytes& key, Block block) {
  DesCipher(key).decipher(block.data(), 1);
  return block;
}

TEST(DesCipher, PublishedVectorsWithKeyBytesInLeastSignificantBitFirstOrder) {
  // Published keys (most significant bit first) with each byte's bit order reversed.
  const struct {
    DesKeyBytes key;
    Block plain, cipher;
  } vectors[] = {
      // 133457799BBCDFF1
      {{0xC8, 0x2C, 0xEA, 0x9E, 0xD9, 0x3D, 0xFB, 0x8F},
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
       {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05}},
      // 0E329232EA6D0D73
      {{0x70, 0x4C, 0x49, 0x4C, 0x57, 0xB6, 0xB0, 0xCE},
       {0x87, 0x87, 0x87, 0x87, 0x87, 0x87, 0x87, 0x87},
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // 10316E028C8F3B4A
      {{0x08, 0x8C, 0x76, 0x40, 0x31, 0xF1, 0xDC, 0x52},
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0x82, 0xDC, 0xBA, 0xFB, 0xDE, 0xAB, 0x66, 0x02}},
      // 0101010101010101: only parity bits, the same as the zero key
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
       {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0x95, 0xF8, 0xA5, 0xE5, 0xDD, 0x31, 0xD9, 0x00}},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(encipherOne(v.key, v.plain), v.cipher);
    EXPECT_EQ(decipherOne(v.key, v.cipher), v.plain);
  }
}

// Mirrors a byte's bit order: 0x03, with bits 0 and 1 set, becomes 0xC0, with bits 7 and 6 set.
std::uint8_t reversedBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r << 1 | (b >> i & 1));
  return r;
}

TEST(DesCipher, MatchesOpenSslWithEachKeyByteReversedOverRandomBlocks) {
  std::mt19937 random(20140822);
  for (int keyRound = 0; keyRound < 200; ++keyRound) {
    DesKeyBytes key;
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    DES_cblock reference;
    for (int i = 0; i < 8; ++i) reference[i] = reversedBits(key[i]);
    DES_key_schedule schedule;
    // The unchecked setter takes any key without parity or weak-key checks, so random keys pass
    // straight into the schedule.
    DES_set_key_unchecked(&reference, &schedule);

    // Many blocks in one call, as the quarantine writer enciphers them.
    std::vector<std::uint8_t> plain(8 * 64);
    for (auto& b : plain) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> ours = plain;
    // All 64 blocks go through one call. Each is then compared alone against OpenSSL's
    // single-block ECB result.
    DesCipher(key).encipher(ours.data(), plain.size() / 8);
    for (std::size_t at = 0; at < plain.size(); at += 8) {
      DES_cblock expected;
      DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(plain.data() + at), &expected, &schedule, DES_ENCRYPT);
      ASSERT_EQ(std::memcmp(ours.data() + at, expected, 8), 0) << "key round " << keyRound << " block " << at / 8;
    }
    // Deciphering the same 64 blocks in one call must give back the plaintext.
    DesCipher(key).decipher(ours.data(), plain.size() / 8);
    ASSERT_EQ(ours, plain);
  }
}

TEST(DesCipher, MostSignificantKeyBitIsIgnoredLeastSignificantIsNot) {
  const DesKeyBytes key = foldPasswordKey("wub9384 glenmoat pastquer!!");
  const Block plain{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  const Block base = encipherOne(key, plain);
  // DES ignores one parity bit per key byte. In this key order that bit is 0x80, as the all-parity
  // vector above shows. Flipping it therefore leaves the ciphertext unchanged, while flipping 0x01
  // must change it.
  for (int byte = 0; byte < 8; ++byte) {
    DesKeyBytes high = key, low = key;
    high[byte] ^= 0x80;
    low[byte] ^= 0x01;
    EXPECT_EQ(encipherOne(high, plain), base) << "byte " << byte;
    EXPECT_NE(encipherOne(low, plain), base) << "byte " << byte;
  }
}

}  // namespace
}  // namespace korvale::quarantine
