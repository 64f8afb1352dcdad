#include "platform/library_lock.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/file_io.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/own_mounts.h"

namespace korvale::platform {
namespace {

std::optional<struct stat> statusOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool sameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
  return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_ctim.tv_sec == b->st_ctim.tv_sec &&
         a->st_ctim.tv_nsec == b->st_ctim.tv_nsec;
}

// What a start may find at a library's name. Only a file that already is the
// library, byte for byte, stays as it is; anything else is written, a link
// through to the file it names, as before.
TEST(LibraryFile, OnlyARegularFileWithTheVeryBytesIsLeftAsItIs) {
  test::ScratchFolder folder;
  const std::string image = test::randomBytes(200000, 7);  // longer than one piece of the comparison
  std::string changed = image;
  changed[150000] = static_cast<char>(changed[150000] ^ 1);
  const std::string path = folder / "Orvund.dll", named = folder / "kept.dll";
  const struct {
    const char* what;
    std::function<void()> place;
    bool leftAlone;
  } cases[] = {
      {"the library itself", [&] { test::writeFile(path, image); }, true},
      {"one byte changed", [&] { test::writeFile(path, changed); }, false},
      {"cut short", [&] { test::writeFile(path, image.substr(0, 70000)); }, false},
      {"one byte longer", [&] { test::writeFile(path, image + "x"); }, false},
      {"empty", [&] { test::writeFile(path, ""); }, false},
      {"a link to the library",
       [&] {
         test::writeFile(named, image);
         ASSERT_EQ(symlink("kept.dll", path.c_str()), 0);
       },
       false},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
      {"nothing", [] {}, false},
  };
  for (const auto& c : cases) {
    std::remove(path.c_str());
    std::remove(named.c_str());
    c.place();
    const bool link = isSymbolicLink(path);
    const std::string file = link ? named : path;
    const std::optional<struct stat> before = statusOf(file);
    ASSERT_TRUE(putLibraryFile(path, image)) << c.what;
    EXPECT_EQ(isSymbolicLink(path), link) << c.what;
    EXPECT_EQ(test::contentSummary(test::readFile(file)), test::contentSummary(image)) << c.what;
    EXPECT_EQ(sameFile(statusOf(file), before), c.leftAlone) << c.what;
  }
}

// A library that a running copy has loaded fails the write, and is not
// touched, also when it holds the very bytes already.
TEST(LibraryFile, ALibraryInUseIsNeverPut) {
  test::ScratchFolder folder;
  const std::string image = test::randomBytes(5000, 3), path = folder / "Orvund.dll";
  for (const std::string& present : {image, std::string("an older library")}) {
    test::writeFile(path, present);
    const std::optional<struct stat> before = statusOf(path);
    ASSERT_TRUE(holdInUse(path));
    EXPECT_FALSE(putLibraryFile(path, image)) << present.size();
    EXPECT_TRUE(sameFile(statusOf(path), before)) << present.size();
    releaseInUse(path);
    EXPECT_TRUE(putLibraryFile(path, image)) << present.size();
    EXPECT_EQ(test::readFile(path), image);
  }
}

// Another user's file with exactly the library's bytes is not taken for the
// library: that user could change it under the loaded library. It is written
// as before, which the user's mode refuses here. A test run by root makes the
// file its own and tries as the ordinary user; a test run by an ordinary user
// has no second user to make one, so its child shows itself a file of root's,
// /etc/passwd, in the library's place.
TEST(LibraryFile, AnotherUsersFileIsNeverTakenForTheLibrary) {
  test::ScratchFolder folder;
  const std::string path = folder / "Orvund.dll";
  const std::optional<std::string> roots = readWholeFile("/etc/passwd");
  ASSERT_TRUE(roots);
  test::writeFile(path, *roots);
  const bool root = geteuid() == 0;
  test::handToOrdinaryUser(folder.path());  // for root: the user may write into the folder, not the file
  const int answer = test::asOrdinaryUser([&] {
    if (!root && !(test::enterMountNamespace().empty() && mount("/etc/passwd", path.c_str(), nullptr, MS_BIND, nullptr) == 0))
      return 2;
    const std::optional<struct stat> st = statusOf(path);
    if (!st || st->st_uid == geteuid() || readWholeFile(path) != roots) return 3;
    return putLibraryFile(path, *roots) ? 1 : 0;
  });
  EXPECT_EQ(answer, 0) << (answer == 2   ? "cannot show root's file in the child"
                           : answer == 3 ? "the file is not another user's with the library's bytes"
                                         : "another user's file was taken for the library");
  EXPECT_EQ(test::readFile(path), *roots);
}

}  // namespace
}  // namespace korvale::platform
