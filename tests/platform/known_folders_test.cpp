/*
 * Tests how Windows-style environment names and the desktop are mapped to this platform's folders.
 * Each test points HOME at a scratch folder, so every expected path can be built from it.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support/files.h"

namespace korvale::platform {
namespace {

TEST(KnownFolders, EnvironmentNamesMapToThisPlatformsFolders) {
  test::ScratchFolder folder;
  setenv("HOME", folder.path().c_str(), 1);
  // With both variables unset, the expectations below show the fallbacks: appdata becomes
  // HOME/.config and temp becomes /tmp.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("TMPDIR");
  EXPECT_EQ(environmentFolder("userprofile"), folder.path());
  EXPECT_EQ(environmentFolder("windir"), "/usr");
  EXPECT_EQ(environmentFolder("appdata"), folder.path() + "/.config");
  EXPECT_EQ(environmentFolder("temp"), "/tmp");
  EXPECT_EQ(desktopFolder(), folder.path() + "/Desktop");

  // The trailing slash is given on purpose; the expected "cfg" shows that it is dropped.
  setenv("XDG_CONFIG_HOME", (folder / "cfg/").c_str(), 1);
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(environmentFolder("appdata"), folder / "cfg");
  EXPECT_EQ(environmentFolder("temp"), "/var/tmp");
}

TEST(KnownFolders, DesktopComesFromUserDirs) {
  test::ScratchFolder folder;
  setenv("HOME", folder.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "cfg").c_str(), 1);
  ASSERT_EQ(mkdir((folder / "cfg").c_str(), 0755), 0);
  // Only the XDG_DESKTOP_DIR line decides the result, with $HOME replaced by HOME's value.
  test::writeFile(folder / "cfg/user-dirs.dirs", "# c\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  EXPECT_EQ(desktopFolder(), folder / "桌面");
}

}  // namespace
}  // namespace korvale::platform
