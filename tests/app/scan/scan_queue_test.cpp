// The scan job's queue and its record of queued paths.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "app/scan/path_hash.h"
#include "app/scan/path_queue.h"
#include "app/scan/seen_paths.h"

namespace korvale::app {
namespace {

// SipHash-2-4 with a 16-byte output, as OpenSSL computes it.
Hash128 openSslSipHash128(const HashKey& key, const std::string& data) {
  // The OSSL_MAC_PARAM_SIZE of 16, given at init, makes OpenSSL's SipHash produce its 128-bit
  // output rather than the 8-byte default.
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
  std::size_t size = 16;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), OSSL_PARAM_construct_end()};
  std::uint8_t out[16] = {};
  std::size_t written = 0;
  bool ok = EVP_MAC_init(context, key.data(), key.size(), params) == 1 &&
            EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
            EVP_MAC_final(context, out, &written, sizeof out) == 1;
  EVP_MAC_CTX_free(context);
  EVP_MAC_free(mac);
  // The context and MAC are freed before the check, so a failed call still releases them and only
  // fails the test.
  EXPECT_TRUE(ok && written == 16);
  Hash128 hash;
  // Reads both 8-byte halves as little-endian numbers: the loop runs from byte 7 down, so out[0]
  // ends up as the lowest byte of low and out[8] as the lowest byte of high.
  for (int i = 7; i >= 0; --i) {
    hash.low = hash.low << 8 | out[i];
    hash.high = hash.high << 8 | out[8 + i];
  }
  return hash;
}

TEST(PathHash, AgreesWithOpenSslForEveryTailLength) {
  // A fixed seed keeps the keys and data the same on every run, so a failing length can be
  // repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    HashKey key;
    for (std::uint8_t& b : key) b = static_cast<std::uint8_t>(random());
    // Lengths 0 to 70 include the empty input and every tail length from 0 to 7 after whole 8-byte
    // blocks, several times over.
    for (std::size_t length = 0; length <= 70; ++length) {
      std::string data(length, '\0');
      for (char& c : data) c = static_cast<char>(random());
      ASSERT_EQ(sipHash128(key, data), openSslSipHash128(key, data)) << "length " << length;
    }
  }
}

TEST(SeenPaths, EachPathOnceExactlyAsWritten) {
  SeenPaths seen;
  // These differ only by case, a suffix, a dropped character, a trailing space, or emptiness; each
  // must count as new, so paths are compared exactly as written.
  const std::vector<std::string> paths = {"/a/b.exe", "/a/B.exe", "/a/b.ex", "/a/b.exe.bak", "/a/b", "", "/a/b.exe "};
  for (const std::string& path : paths) EXPECT_TRUE(seen.insert(path)) << path;
  for (const std::string& path : paths) EXPECT_FALSE(seen.insert(path)) << path;
  EXPECT_EQ(seen.size(), paths.size());
}

TEST(SeenPaths, KeepsEveryPathAcrossGrowth) {
  SeenPaths seen;
  auto path = [](int i) { return "/data/folder" + std::to_string(i % 97) + "/f" + std::to_string(i); };
  // One hundred thousand inserts make the set grow many times; re-inserting every seventh path
  // afterwards checks that none was lost on the way.
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(seen.insert(path(i))) << i;
  for (int i = 0; i < 100000; i += 7) ASSERT_FALSE(seen.insert(path(i))) << i;
  EXPECT_EQ(seen.size(), 100000u);
}

TEST(PathHash, TheKeyChangesTheHash) {
  HashKey one{}, two{};
  // The keys differ in a single bit of their last byte.
  two[15] = 1;
  EXPECT_NE(sipHash128(one, "/usr/bin/sh"), sipHash128(two, "/usr/bin/sh"));
}

// The dispatcher may take a folder's last queued file while the walk still
// lists that folder: later files of it keep their place. Paths come back
// exactly as they went in.
TEST(PathQueue, GivesPathsBackInQueuedOrderWhileTheWalkGoesOn) {
  PathQueue queue;
  queue.push("/top/f1");
  queue.push("/top/f2");
  EXPECT_EQ(queue.take(), "/top/f1");
  EXPECT_EQ(queue.take(), "/top/f2");
  EXPECT_TRUE(queue.empty());
  // Pushed after the queue was emptied, these include a doubled slash and a relative path, which
  // must come back unchanged and in order.
  const std::vector<std::string> paths = {"/top/f3", "/top/A/a 1", "/root-file", "/top/f4", "/top//f5", "relative", "/top/f6"};
  for (const std::string& path : paths) queue.push(path);
  std::vector<std::string> taken;
  while (!queue.empty()) taken.push_back(queue.take());
  EXPECT_EQ(taken, paths);
}

}  // namespace
}  // namespace korvale::app
