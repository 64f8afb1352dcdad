// Hashing that follows a reader filling a block: whatever way the pieces land
// and the block moves, the digest is that of the whole content, and the second
// thread never reads a block after it was let go (AddressSanitizer sees that).
#include "engines/hash/following_md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/engines/hash/reference_md5.h"
#include "tests/support/files.h"

namespace korvale::pellix {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

struct Landing {
  std::size_t filled;
  bool movesAfter;  // the block is replaced by a copy once this has landed
};

TEST(FollowingMd5, DigestOfTheWholeContentHoweverItLanded) {
  const std::string content = test::randomBytes(40 * MiB + 3, 5);
  const struct {
    const char* name;
    std::vector<Landing> landings;
  } cases[] = {
      {"small: no thread", {{3 * MiB, false}, {5 * MiB, false}}},
      {"pieces of 8 MiB", {{8 * MiB, false}, {16 * MiB, false}, {24 * MiB, false}, {32 * MiB, false}, {40 * MiB + 3, false}}},
      {"moved while followed", {{8 * MiB, false}, {12 * MiB, true}, {20 * MiB, false}, {40 * MiB + 3, true}}},
      {"moved before a thread", {{1 * MiB, true}, {9 * MiB, false}, {40 * MiB + 3, false}}},
  };
  for (const auto& c : cases) {
    const std::size_t size = c.landings.back().filled;
    auto block = std::make_unique<char[]>(size);
    FollowingMd5 md5;
    std::size_t copied = 0;
    for (const Landing& landing : c.landings) {
      std::memcpy(block.get() + copied, content.data() + copied, landing.filled - copied);
      copied = landing.filled;
      md5.landed(block.get(), landing.filled, false);
      if (landing.movesAfter) {
        md5.landed(block.get(), landing.filled, true);
        auto larger = std::make_unique<char[]>(size);
        std::memcpy(larger.get(), block.get(), landing.filled);
        block = std::move(larger);  // the old block is freed here
      }
    }
    EXPECT_EQ(md5.finish(block.get(), size), test::referenceMd5(std::string_view(content).substr(0, size))) << c.name;
  }
}

TEST(FollowingMd5, AReadThatFailsLetsGoOfTheBlockBeforeItIsFreed) {
  auto block = std::make_unique<char[]>(24 * MiB);  // what it holds is never compared
  FollowingMd5 md5;
  md5.landed(block.get(), 8 * MiB, false);
  md5.landed(block.get(), 24 * MiB, false);
  md5.landed(block.get(), 0, true);
  block.reset();
}

}  // namespace
}  // namespace korvale::pellix
