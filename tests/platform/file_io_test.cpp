#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"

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

}  // namespace
}  // namespace korvale::platform
