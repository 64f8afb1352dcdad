/*
 * Checks the own MD5 code against known digests and against OpenSSL. The RFC 1321 suite goes
 * through md5Text in one call, while random data is fed to Md5::update in pieces of several sizes,
 * finished with final and compared with OpenSSL's one-shot EVP_Digest as hex text.
 */
#include "engines/hash/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "tests/support/files.h"

namespace korvale::pellix {
namespace {

TEST(OwnMd5, Rfc1321TestSuite) {
  const std::pair<std::string, std::string> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : suite) EXPECT_EQ(md5Text(input.data(), input.size()), expected) << input;
}

TEST(OwnMd5, PiecewiseUpdatesMatchOneShotAndOpenSsl) {
  std::string data = test::randomBytes(10000, 7);
  unsigned char reference[16];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), reference, &size, EVP_md5(), nullptr);
  // Pieces of 63, 64 and 65 bytes fall just short of, on, and past the 64-byte MD5 block, and 1 or
  // 3 split every block. 10000 is not a multiple of 64, 63 or 3, so std::min trims the last piece:
  // with 64-byte pieces the last holds 10000 - 156 * 64 = 16 bytes.
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
    Md5 md5;
    for (std::size_t at = 0; at < data.size(); at += piece)
      md5.update(data.data() + at, std::min(piece, data.size() - at));
    std::uint8_t digest[16];
    md5.final(digest);
    EXPECT_EQ(hexDigest(digest, 16), hexDigest(reference, 16)) << piece;
  }
}

}  // namespace
}  // namespace korvale::pellix
