#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace korvale::platform
