#include "platform/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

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

TEST(FolderWalk, JoinPathUsesOneSlash) {
  EXPECT_EQ(joinPath("/", "etc"), "/etc");
  EXPECT_EQ(joinPath("/usr", "lib"), "/usr/lib");
  EXPECT_EQ(joinPath("", "x"), "/x");
}

}  // namespace
}  // namespace korvale::platform
