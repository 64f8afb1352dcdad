#include "platform/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/files.h"

namespace korvale::platform {
namespace {

namespace fs = std::filesystem;

// "tree" holds a folder, a file, and links to a folder and a file outside it,
// whose contents must survive; "link" is a link to "tree2", which must too.
TEST(RemoveFolderTree, RemovesLinksAsLinksAndNeverWhatTheyName) {
  test::ScratchFolder folder;
  fs::create_directories(folder / "outside/sub");
  test::writeFile(folder / "outside/sub/keep.txt", "keep");
  test::writeFile(folder / "outside/file.txt", "file");
  fs::create_directories(folder / "tree/a/b");
  test::writeFile(folder / "tree/a/b/gone.txt", "gone");
  test::writeFile(folder / "tree/top.txt", "gone");
  fs::create_symlink(folder / "outside", folder / "tree/a/to-folder");
  fs::create_symlink(folder / "outside/file.txt", folder / "tree/to-file");
  fs::create_directories(folder / "tree2");
  test::writeFile(folder / "tree2/keep.txt", "keep");
  fs::create_directory_symlink(folder / "tree2", folder / "link");

  EXPECT_TRUE(removeFolderTree(folder / "tree"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "tree")));
  EXPECT_TRUE(removeFolderTree(folder / "link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));

  EXPECT_EQ(test::readFile(folder / "outside/sub/keep.txt"), "keep");
  EXPECT_EQ(test::readFile(folder / "outside/file.txt"), "file");
  EXPECT_EQ(test::readFile(folder / "tree2/keep.txt"), "keep");
}

TEST(RemoveFolderTree, APlainFileIsNoFolder) {
  test::ScratchFolder folder;
  test::writeFile(folder / "file", "x");
  EXPECT_FALSE(removeFolderTree(folder / "file"));
  EXPECT_EQ(test::readFile(folder / "file"), "x");
  EXPECT_FALSE(removeFolderTree(folder / "missing"));
}

// What the program leaves under its own temporary names when it ends during a
// write goes; anything else, even of a like name, stays, and so does what a
// link of such a name names.
TEST(RemoveReplaceLeftovers, RemovesOnlyHalfWrittenFiles) {
  test::ScratchFolder folder;
  for (const char* name : {".Orvund1.def.korvale-tmp-Ab3dE9", ".x.qzb.korvale-tmp-000000"})
    test::writeFile(folder / name, "half");
  std::set<std::string> kept = {"Orvund1.def", "Orvund1.def.tmp-Ab3dE9", "x.korvale-tmp-abcdef",
                                ".x.korvale-tmp-abcde", "notes.txt"};
  for (const std::string& name : kept) test::writeFile(folder / name, "k");
  fs::create_directory(folder / ".d.korvale-tmp-abcdef");
  fs::create_symlink(folder / "notes.txt", folder / ".l.korvale-tmp-abcdef");
  kept.insert({".d.korvale-tmp-abcdef", ".l.korvale-tmp-abcdef"});
  removeReplaceLeftovers(folder.path());
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, kept);
  EXPECT_EQ(test::readFile(folder / "notes.txt"), "k");
}

}  // namespace
}  // namespace korvale::platform
