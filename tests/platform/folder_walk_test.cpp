#include "platform/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_io.h"
#include "platform/long_path.h"
#include "tests/support/deep_tree.h"
#include "tests/support/files.h"

namespace korvale::platform {
namespace {

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderWalk, RegularFilesAndRealFoldersOnly) {
  test::ScratchFolder folder;
  test::writeFile(folder / "plain.exe", "MZ");
  test::writeFile(folder / ".hidden", "x");
  test::writeFile(folder / "empty", "");
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder / ".hiddendir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("plain.exe", (folder / "tofile").c_str()), 0);
  ASSERT_EQ(symlink(".", (folder / "loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = folder / "sock";
  if (socketPath.size() < sizeof(address.sun_path)) {
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  close(sock);

  FolderLevel listing = listFolderLevel(folder.path());
  EXPECT_TRUE(listing.listed);
  EXPECT_EQ(sorted(listing.files), (std::vector<std::string>{".hidden", "empty", "plain.exe", "tofile"}));
  EXPECT_EQ(sorted(listing.folders), (std::vector<std::string>{".hiddendir", "sub"}));
}

TEST(FolderWalk, WhatCannotBeListedGivesNothing) {
  test::ScratchFolder folder;
  test::writeFile(folder / "file", "x");
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real", (folder / "link").c_str()), 0);
  for (const std::string& path : {folder / "missing", folder / "file", std::string()}) {
    FolderLevel listing = listFolderLevel(path, FolderLink::Follow);
    EXPECT_FALSE(listing.listed) << path;
  }
  EXPECT_FALSE(listFolderLevel(folder / "link").listed);
  EXPECT_TRUE(listFolderLevel(folder / "link", FolderLink::Follow).listed);
}

// Told by the file-system type: the same folders reached through another
// name are refused as well.
TEST(FolderWalk, PseudoFileSystemsAreNeverEntered) {
  for (const char* path : {"/proc", "/proc/self/fd", "/sys", "/sys/kernel", "/proc/../proc/self"}) {
    EXPECT_FALSE(listFolderLevel(path, FolderLink::Follow).listed) << path;
  }
  EXPECT_TRUE(listFolderLevel("/", FolderLink::Follow).listed);
}

// Every file a walk reaches, in order, read through the path it offers.
struct Visit {
  std::string path;
  std::string content;
  bool openedByName;
};

std::vector<Visit> walk(const std::string& root) {
  std::vector<Visit> visits;
  EXPECT_TRUE(walkFolderTree(root, [&](const WalkedFile& file) {
    std::optional<std::string> content = readWholeFile(file.openablePath);
    EXPECT_TRUE(content) << file.path;
    visits.push_back({file.path, content.value_or(""), file.openablePath == file.path});
    return true;
  }));
  return visits;
}

std::vector<std::string> pathsOf(const std::vector<Visit>& visits, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::vector<std::string> paths;
  for (std::size_t i = from; i < std::min(to, visits.size()); ++i) paths.push_back(visits[i].path);
  return paths;
}

// The root through a link; top: f1, f2, a link to f1, a FIFO and a link to
// A; A holds a1 and AA (holding aa1); B holds b1.
TEST(FolderWalk, WalksBreadthFirstWithAFoldersFilesFirst) {
  test::ScratchFolder scratch;
  const std::string top = scratch / "top";
  for (const char* folder : {"", "/A", "/A/AA", "/B"}) ASSERT_EQ(mkdir((top + folder).c_str(), 0755), 0);
  for (const char* file : {"/f1", "/f2", "/A/a1", "/A/AA/aa1", "/B/b1"}) test::writeFile(top + file, file);
  ASSERT_EQ(mkfifo((top + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("f1", (top + "/tofile").c_str()), 0);
  ASSERT_EQ(symlink("A", (top + "/tofolder").c_str()), 0);
  ASSERT_EQ(symlink("top", (scratch / "rootlink").c_str()), 0);

  const std::string root = scratch / "rootlink";
  std::vector<Visit> visits = walk(root);
  ASSERT_EQ(visits.size(), 6u);
  EXPECT_EQ(sorted(pathsOf(visits, 0, 3)), (std::vector<std::string>{root + "/f1", root + "/f2", root + "/tofile"}));
  EXPECT_EQ(sorted(pathsOf(visits, 3, 5)), (std::vector<std::string>{root + "/A/a1", root + "/B/b1"}));
  EXPECT_EQ(visits[5].path, root + "/A/AA/aa1");
  EXPECT_EQ(visits[5].content, "/A/AA/aa1");
  for (const Visit& visit : visits) EXPECT_TRUE(visit.openedByName) << visit.path;
}

TEST(FolderWalk, PseudoFileSystemsAndMissingRootsGiveNothing) {
  for (const char* root : {"/proc/self", "/sys/kernel", "/nonexistent-korvale", ""}) {
    EXPECT_TRUE(walk(root).empty()) << root;
  }
}

TEST(FolderWalk, TheCallerEndsTheWalk) {
  test::ScratchFolder scratch;
  for (int i = 0; i < 5; ++i) test::writeFile(scratch / ("f" + std::to_string(i)), "x");
  ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0755), 0);
  test::writeFile(scratch / "sub/below", "y");
  int files = 0;
  EXPECT_FALSE(walkFolderTree(scratch.path(), [&](const WalkedFile&) { return ++files < 3; }));
  EXPECT_EQ(files, 3);
  files = 0;
  EXPECT_FALSE(walkFolderTree(
      scratch.path(), [&](const WalkedFile&) { return ++files > 0; }, [] { return false; }));
  EXPECT_EQ(files, 5);  // the root's files, not those of the folder below it
}

// The subfolders are listed after the folder's own files were handed out, so
// one made while they were (the learning commands pause after each) is walked.
TEST(FolderWalk, ASubfolderMadeWhileTheFilesAreHandedOutIsWalked) {
  test::ScratchFolder scratch;
  test::writeFile(scratch / "f", "x");
  std::vector<std::string> paths;
  EXPECT_TRUE(walkFolderTree(scratch.path(), [&](const WalkedFile& file) {
    if (paths.empty()) {
      EXPECT_EQ(mkdir((scratch / "late").c_str(), 0755), 0);
      test::writeFile(scratch / "late/g", "y");
    }
    paths.push_back(file.path);
    return true;
  }));
  EXPECT_EQ(paths, (std::vector<std::string>{scratch / "f", scratch / "late/g"}));
}

std::string levelContent(int level) { return "MZ level " + std::to_string(level); }

// 30 levels of 200-byte names: the deepest files lie some 6,000 bytes down.
TEST(FolderWalk, FoldersBeyondThePathLimitAreWalkedAndTheirFilesOpen) {
  test::ScratchFolder scratch;
  test::DeepTree tree(scratch.path(), 30, 200, levelContent);
  ASSERT_GT(tree.files().back().size(), 6000u);
  std::vector<Visit> visits = walk(scratch.path());
  EXPECT_EQ(pathsOf(visits), tree.files());
  for (std::size_t level = 0; level < visits.size(); ++level) {
    EXPECT_EQ(visits[level].content, levelContent(static_cast<int>(level)));
    EXPECT_EQ(visits[level].openedByName, opensByName(visits[level].path));
  }
  EXPECT_FALSE(opensByName(tree.files().back()));
  // After the walk, by their paths alone.
  EXPECT_EQ(readWholeFile(OpenablePath(tree.files().back()).path()), levelContent(30));
  EXPECT_FALSE(readWholeFile(OpenablePath(tree.deepestFolder() + "/missing").path()));
  FolderLevel deepest = listFolderLevel(tree.deepestFolder());
  EXPECT_TRUE(deepest.listed);
  EXPECT_EQ(deepest.files, (std::vector<std::string>{"file.exe"}));
}

// More folders wait at each level than the walk keeps open: those it cannot
// keep open are reached again by their paths, far beyond the limit too.
TEST(FolderWalk, AWideTreeOfDeepFoldersIsWalkedWhole) {
  test::ScratchFolder scratch;
  std::vector<std::unique_ptr<test::DeepTree>> trees;
  std::vector<std::string> expected;
  for (int i = 0; i < 80; ++i) {
    const std::string top = scratch / ("w" + std::to_string(i));
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    trees.push_back(std::make_unique<test::DeepTree>(top, 22, 200, levelContent));
    expected.insert(expected.end(), trees.back()->files().begin(), trees.back()->files().end());
  }
  ASSERT_FALSE(opensByName(expected.back()));
  std::vector<Visit> visits = walk(scratch.path());
  EXPECT_EQ(sorted(pathsOf(visits)), sorted(expected));
  // Level by level: no file comes after one deeper than itself.
  for (std::size_t i = 1; i < visits.size(); ++i) {
    ASSERT_LE(std::count(visits[i - 1].path.begin(), visits[i - 1].path.end(), '/'),
              std::count(visits[i].path.begin(), visits[i].path.end(), '/'))
        << i;
  }
}

TEST(FolderWalk, JoinPathUsesOneSlash) {
  EXPECT_EQ(joinPath("/", "etc"), "/etc");
  EXPECT_EQ(joinPath("/usr", "lib"), "/usr/lib");
  EXPECT_EQ(joinPath("", "x"), "/x");
}

}  // namespace
}  // namespace korvale::platform
