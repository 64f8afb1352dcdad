// The hasher over the provider layer: a copy is a hasher of its own.
#include "engines/hash/md5_hasher.h"

#include <gtest/gtest.h>

#include "platform/md5_provider.h"

namespace korvale::pellix {
namespace {

namespace provider = platform::md5provider;

// Passes the text as bytes with a 32-bit length and returns addData's result, which is false for a
// copy that holds no hash object.
bool feed(Md5Hasher& hasher, const std::string& text) {
  return hasher.addData(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

struct Md5HasherCopy : ::testing::Test {
  // Runs before each test, so counts start at zero and no failure from another test is active.
  Md5HasherCopy() {
    provider::testing::setFailure(provider::testing::Failure::None);
    provider::testing::resetCounts();
  }
  // Runs after the test body's hashers have been destroyed, so their releases are already counted.
  ~Md5HasherCopy() override {
    provider::testing::setFailure(provider::testing::Failure::None);
    // Everything made was given up exactly once.
    EXPECT_EQ(provider::testing::contextsAcquired(), provider::testing::contextsReleased());
    EXPECT_EQ(provider::testing::hashesCreated(), provider::testing::hashesDestroyed());
  }
};

TEST_F(Md5HasherCopy, GoesOnFromTheSameStateIndependently) {
  std::optional<std::string> original, copied;
  {
    Md5Hasher hasher;
    ASSERT_TRUE(hasher.begin());
    ASSERT_TRUE(feed(hasher, "abc"));
    // The copy is made after "abc", and then each side is fed different data.
    Md5Hasher copy(hasher);
    ASSERT_TRUE(feed(hasher, "def"));
    ASSERT_TRUE(feed(copy, "xyz"));
    original = hasher.finish();
    copied = copy.finish();
  }
  EXPECT_EQ(original, "e80b5017098950fc58aad83c8c14978e");  // MD5("abcdef")
  EXPECT_EQ(copied, "70fb874a43097a25234382390c0baeb3");    // MD5("abcxyz")
  // One context belongs to the original and one to the copy.
  EXPECT_EQ(provider::testing::contextsAcquired(), 2);
}

TEST_F(Md5HasherCopy, OfAHasherWithoutAHashObjectHoldsNone) {
  const struct {
    const char* name;
    bool begin;
    bool finish;
    provider::testing::Failure failureAtCopy;
  } cases[] = {
      {"never begun", false, false, provider::testing::Failure::None},
      {"finished", true, true, provider::testing::Failure::None},
      {"duplicate fails", true, false, provider::testing::Failure::CreateHash},
      {"no context for the copy", true, false, provider::testing::Failure::AcquireContext},
  };
  for (const auto& c : cases) {
    Md5Hasher hasher;
    if (c.begin) {
      ASSERT_TRUE(hasher.begin()) << c.name;
    }
    if (c.finish) {
      ASSERT_TRUE(hasher.finish()) << c.name;
    }
    // The failure is active only while the copy is constructed, so feed and finish afterwards run
    // on a working provider.
    provider::testing::setFailure(c.failureAtCopy);
    Md5Hasher copy(hasher);
    provider::testing::setFailure(provider::testing::Failure::None);
    EXPECT_FALSE(feed(copy, "a")) << c.name;
    EXPECT_EQ(copy.finish(), std::nullopt) << c.name;
    // The original is still usable after a failed copy. It was never fed, so it finishes with the
    // digest of no data.
    if (c.begin && !c.finish) {
      EXPECT_EQ(hasher.finish(), "d41d8cd98f00b204e9800998ecf8427e") << c.name;
    }
  }
}

}  // namespace
}  // namespace korvale::pellix
