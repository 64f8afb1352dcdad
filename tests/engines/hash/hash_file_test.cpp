// The hashing routines with the provider layer made to fail.
#include "engines/hash/hash_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/texts.h"
#include "platform/md5_provider.h"
#include "tests/engines/hash/reference_md5.h"
#include "tests/support/files.h"

namespace korvale::pellix {
namespace {

namespace provider = platform::md5provider;

// storeResult puts the result into a slot local to this call, and the text is copied into a
// std::string before that slot goes out of scope. A null text becomes "<null>", so a case where no
// digest was made compares as an ordinary string.
std::string textOf(TextResult result) {
  ResultSlot slot;
  const char* text = storeResult(slot, std::move(result));
  return text ? std::string(text) : std::string("<null>");
}

// TearDown clears the injected failure, so a failure set in one test cannot reach the provider
// calls of the next.
class ProviderFailure : public ::testing::Test {
 protected:
  void SetUp() override { provider::testing::resetCounts(); }
  void TearDown() override { provider::testing::setFailure(provider::testing::Failure::None); }
  test::ScratchFolder folder;
};

TEST_F(ProviderFailure, EachFailingStepFoldsIntoItsResultAndReleasesTheContextOnce) {
  using F = provider::testing::Failure;
  std::string path = folder / "abc";
  test::writeFile(path, "abc");
  const struct {
    F failure;
    std::string expected;
    int contexts;
  } cases[] = {
      {F::None, "900150983cd24fb0d6963f7d28e17f72", 1},
      {F::AcquireContext, EmptyDataMd5, 0},
      {F::CreateHash, EmptyDataMd5, 1},
      {F::HashData, EmptyDataMd5, 1},  // nothing was hashed before the failure
      {F::GetHashValue, "<null>", 1},
  };
  for (const auto& c : cases) {
    // Counts are reset for each case, so the expected context count covers one hashFileStreamed
    // call only.
    provider::testing::resetCounts();
    provider::testing::setFailure(c.failure);
    EXPECT_EQ(textOf(hashFileStreamed(path)), c.expected) << static_cast<int>(c.failure);
    // With AcquireContext failing nothing is acquired or released. In every other case one context
    // is acquired and released once, even when a later step fails.
    EXPECT_EQ(provider::testing::contextsAcquired(), c.contexts);
    EXPECT_EQ(provider::testing::contextsReleased(), c.contexts);
    // Every hash object created, on any path, is also destroyed.
    EXPECT_EQ(provider::testing::hashesCreated(), provider::testing::hashesDestroyed());
  }
}

TEST_F(ProviderFailure, NoHashObjectGivesEmptyDataForEveryFile) {
  provider::testing::setFailure(provider::testing::Failure::CreateHash);
  std::string path = folder / "data";
  test::writeFile(path, "some content");
  for (const std::string& p : {path, folder / "missing", std::string()})
    EXPECT_EQ(textOf(hashFileStreamed(p)), EmptyDataMd5);
  // Counts were reset only in SetUp, so 3 means one released context for each of the three calls,
  // including the missing file and the empty path.
  EXPECT_EQ(provider::testing::contextsReleased(), 3);
}

// With the provider failing, a streamed hash shows as EmptyDataMd5 while a
// whole read gives the true digest: that tells which way the size sent a file.
TEST_F(ProviderFailure, AutomaticVariantStreamsFrom128MiB) {
  provider::testing::setFailure(provider::testing::Failure::CreateHash);
  std::string below = folder / "below", at = folder / "at";
  for (const auto& [path, size] : {std::pair{below, StreamThreshold - 1}, std::pair{at, StreamThreshold}}) {
    test::writeFile(path, "");
    // truncate grows the empty file with zero bytes, so large files need no data written.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
  }
  // Just below the threshold the file is read whole, and the digest is that of StreamThreshold - 1
  // zero bytes.
  EXPECT_EQ(textOf(hashFileAuto(below)), test::referenceMd5("", StreamThreshold - 1));
  EXPECT_EQ(textOf(hashFileAuto(at)), EmptyDataMd5);
}

}  // namespace
}  // namespace korvale::pellix
