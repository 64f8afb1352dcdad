/*
 * Tests the quarantine cipher block. A block is a four-byte little-endian length field, then the
 * data, then zero bytes up to a multiple of eight, all enciphered with a key folded from the
 * password. decipherBlock gives back the data, or "" when it refuses. encipherRaw and decipherRaw
 * skip the framing, so a test can build a block with any length field or look at the framing
 * directly.
 */
#include "app/quarantine/cipher_block.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/files.h"

namespace korvale::quarantine {
namespace {

const std::string Password = "wub9384 glenmoat pastquer!!";

// Enciphers prepared plaintext bytes directly, to give decipherBlock any length field.
std::string encipherRaw(std::string plain, std::string_view password) {
  // Only size / 8 whole units are handed to the cipher, so the callers pass sizes that are
  // multiples of eight.
  DesCipher(foldPasswordKey(password)).encipher(reinterpret_cast<std::uint8_t*>(plain.data()), plain.size() / 8);
  return plain;
}

std::string decipherRaw(std::string block, std::string_view password) {
  DesCipher(foldPasswordKey(password)).decipher(reinterpret_cast<std::uint8_t*>(block.data()), block.size() / 8);
  return block;
}

// Little-endian: 5 becomes the bytes 05 00 00 00.
std::string lengthField(std::uint32_t n) {
  return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                     static_cast<char>(n >> 24)};
}

TEST(FoldPasswordKey, XorsBytesCyclicallyIntoEightZeroBytes) {
  EXPECT_EQ(foldPasswordKey(""), DesKeyBytes{});
  EXPECT_EQ(foldPasswordKey("ABCDEFGH"), (DesKeyBytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  // The ninth byte lands on key byte 0 again.
  EXPECT_EQ(foldPasswordKey("ABCDEFGHI"), (DesKeyBytes{'A' ^ 'I', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  EXPECT_EQ(foldPasswordKey("ABCDEFGHIJ"), (DesKeyBytes{'A' ^ 'I', 'B' ^ 'J', 'C', 'D', 'E', 'F', 'G', 'H'}));
}

TEST(EncipherBlock, PadsTheLengthFieldAndDataWithZerosToAMultipleOfEight) {
  const struct {
    std::size_t dataLength, blockLength;
  } cases[] = {{1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {20, 24}, {21, 32}};
  for (const auto& c : cases) {
    std::string data = test::randomBytes(c.dataLength, static_cast<std::uint32_t>(c.dataLength));
    std::string block = encipherBlock(data, Password);
    ASSERT_EQ(block.size(), c.blockLength) << c.dataLength;
    std::string padding(c.blockLength - 4 - c.dataLength, '\0');
    EXPECT_EQ(decipherRaw(block, Password), lengthField(static_cast<std::uint32_t>(c.dataLength)) + data + padding);
    EXPECT_EQ(decipherBlock(block, Password), data);
  }
  EXPECT_EQ(encipherBlock("", Password), "");
}

// A field is accepted only when it is not zero and 4 + field rounds up to exactly the block size:
// with 16 bytes, 5 to 12 pass, while 4 (one spare unit) and 13 (too long) are refused.
TEST(DecipherBlock, AcceptsOnlyTheExactLengthOfItsLengthField) {
  const std::string junk = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x01\x02\x03\x04\x05";
  const struct {
    std::uint32_t field;
    std::size_t blockLength;
    std::size_t accepted;  // bytes returned; 0 for refusal
  } cases[] = {
      {4, 8, 4},        {5, 8, 0},   {0, 8, 0},   {0xFFFFFFFFu, 8, 0}, {0x80000000u, 16, 0},
      {4, 16, 0},       {5, 16, 5},  {12, 16, 12}, {13, 16, 0},       {4, 24, 0},
      {13, 24, 13},     {20, 24, 20}, {21, 24, 0},
  };
  for (const auto& c : cases) {
    // plain is exactly blockLength bytes long; the 20 junk bytes cover the largest case of 24.
    std::string plain = lengthField(c.field) + junk.substr(0, c.blockLength - 4);
    std::string result = decipherBlock(encipherRaw(plain, Password), Password);
    // The bytes behind the data are never examined.
    EXPECT_EQ(result, c.accepted ? plain.substr(4, c.accepted) : "")
        << "field " << c.field << ", " << c.blockLength << " bytes";
  }
}

TEST(DecipherBlock, RefusesSizesThatAreNoMultipleOfEight) {
  std::string block = encipherBlock("content", Password);
  for (std::size_t size : {0, 1, 7, 9, 15}) {
    // "content" makes a 16-byte block, so every size tried is a cut piece of that block or is
    // empty.
    std::string cut = (block + block).substr(0, size);
    EXPECT_EQ(decipherBlock(cut, Password), "") << size;
  }
}

TEST(DecipherBlock, AnotherPasswordIsRefused) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    // Data lengths run from 1 to 300 bytes; the second password differs from Password only in its
    // last character.
    std::string data = test::randomBytes(seed * 7 % 300 + 1, seed);
    std::string block = encipherBlock(data, Password);
    EXPECT_EQ(decipherBlock(block, Password), data);
    EXPECT_EQ(decipherBlock(block, "wub9384 glenmoat pastquer!?"), "") << seed;
  }
}

}  // namespace
}  // namespace korvale::quarantine
