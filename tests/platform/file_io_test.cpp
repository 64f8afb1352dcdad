#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/locked_file.h"

namespace korvale::platform {
namespace {

TEST(FileIo, OnlyRegularFilesOpenAndNothingBlocks) {
  test::ScratchFolder folder;
  std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.path(), std::string("/dev/null"), std::string(), folder / "none"}) {
    InputFile file(path);
    EXPECT_FALSE(file.isOpen()) << path;
    EXPECT_FALSE(readWholeFile(path).has_value()) << path;
    EXPECT_FALSE(regularFileSize(path).has_value()) << path;
  }
}

TEST(FileIo, ReplaceKeepsNoTemporaryAndExclusiveCreateNeverReplaces) {
  test::ScratchFolder folder;
  std::string target = folder / "t";
  ASSERT_TRUE(replaceFile(target, "one"));
  ASSERT_TRUE(replaceFile(target, "two"));
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_FALSE(createFileExclusive(target, "three"));
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_TRUE(createFileExclusive(folder / "u", ""));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  EXPECT_FALSE(replaceFile(folder / "missing/t", "x"));
}

TEST(FileIo, ReplacingKeepsTheFilesPermissionsAndOwner) {
  test::ScratchFolder folder;
  std::string target = folder / "settings.ini";
  ASSERT_TRUE(replaceFile(target, "one"));
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 4321, 4321), 0);
  }
  ASSERT_TRUE(replaceFile(target, "two"));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
  EXPECT_EQ(test::readFile(target), "two");
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Putting a file back where the user had it: the whole content or nothing, the
// name replaced as a name.
TEST(FileIo, PlacingAFileReplacesTheNameWhateverStoodThere) {
  test::ScratchFolder folder;
  mode_t mask = umask(0);
  umask(mask);

  std::string fresh = folder / "fresh.exe";
  ASSERT_TRUE(placeFile(fresh, "new"));
  EXPECT_EQ(test::readFile(fresh), "new");
  EXPECT_EQ(modeOf(fresh) & 07777, 0666 & ~mask) << "the usual mode of a new file";

  std::string existing = folder / "existing.exe";
  test::writeFile(existing, "a longer old content");
  ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
  ASSERT_TRUE(placeFile(existing, "short"));
  EXPECT_EQ(test::readFile(existing), "short");
  EXPECT_EQ(modeOf(existing) & 07777, 0640u) << "a replaced file keeps its mode";

  std::string elsewhere = folder / "elsewhere.exe", link = folder / "link.exe";
  test::writeFile(elsewhere, "what the link names");
  ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
  ASSERT_TRUE(placeFile(link, "placed"));
  EXPECT_TRUE(S_ISREG(modeOf(link))) << "the link itself is replaced";
  EXPECT_EQ(test::readFile(link), "placed");
  EXPECT_EQ(test::readFile(elsewhere), "what the link names");

  std::string longName = folder / std::string(250, 'n');
  ASSERT_TRUE(placeFile(longName, "long")) << "a name near the limit still has room beside it";
  EXPECT_EQ(test::readFile(longName), "long");

  EXPECT_FALSE(placeFile(folder / "missing/file.exe", "x")) << "the folder is not created";
  std::filesystem::create_directory(folder / "sub");
  EXPECT_FALSE(placeFile(folder / "sub", "x")) << "a folder is not replaced";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 6) << "no file left beside";
}

TEST(FileIo, PlacingRefusesAFileThatMayNotBeWritten) {
  test::ScratchFolder folder;
  std::string target = folder / "kept.exe";
  test::writeFile(target, "kept");
  {
    test::LockedFile lock(target);
    ASSERT_TRUE(lock.locked());
    EXPECT_FALSE(placeFile(target, "replaced"));
  }
  EXPECT_EQ(test::readFile(target), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace korvale::platform
