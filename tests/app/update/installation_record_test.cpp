// The record of what installations made in the update folder, as the next
// installation reads it after a kill.
#include "app/update/installation_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/files.h"

namespace korvale::app {
namespace {

// Made as an installation makes them, each noted first; then a kill.
TEST(InstallationRecord, TheNextInstallationRemovesWhatWasNotedAndNothingElse) {
  test::ScratchFolder folder;
  std::string t = folder.path();
  test::writeFile(t + "/TW_korvale_Version.ini", "[Version]");
  for (const auto& [name, isFolder] : std::vector<std::pair<std::string, bool>>{
           {"tw_update.zip", false}, {"tw_update", true}, {"tw_update/sub", true}, {"tw_update/sub/a", false},
           {"tw_update/b", false}, {"tw_update/kept", true}, {"update.bat", false}}) {
    ASSERT_TRUE(noteMadeByInstallation(t, t + "/" + name, isFolder)) << name;
    if (isFolder)
      std::filesystem::create_directory(t + "/" + name);
    else
      test::writeFile(t + "/" + name, name);
  }
  // What came into a noted folder from elsewhere stays, and so does its folder.
  test::writeFile(t + "/tw_update/kept/own", "the user's");
  // Noted, but the file could not be made: a folder of that name is no one's to remove.
  ASSERT_TRUE(noteMadeByInstallation(t, t + "/tw_update/c", false));
  std::filesystem::create_directory(t + "/tw_update/c");
  // Only what an installation makes is ever noted.
  EXPECT_FALSE(noteMadeByInstallation(t, t + "/TW_korvale_Version.ini"));
  EXPECT_FALSE(noteMadeByInstallation(t, t + "/tw_update/../x"));
  EXPECT_FALSE(noteMadeByInstallation(t, folder / "elsewhere/x"));
  EXPECT_FALSE(noteMadeByInstallation(t + "/", t + "/tw_update.zip"));

  removeWhatInstallationsMade(t);
  EXPECT_EQ(test::folderTree(t), (std::set<std::string>{"TW_korvale_Version.ini", "tw_update", "tw_update/kept",
                                                        "tw_update/kept/own", "tw_update/c"}));
}

// A record damaged by a crash: the entry whose end is missing, and entries
// naming what no installation makes, remove nothing.
TEST(InstallationRecord, ADamagedRecordRemovesOnlyWhatAnInstallationMakes) {
  test::ScratchFolder folder;
  std::string t = folder.path();
  for (const char* name : {"TW_korvale_Version.ini", "tw_update.zip", "update.bat", "other"})
    test::writeFile(t + "/" + name, name);
  std::filesystem::create_directories(t + "/tw_update");
  using namespace std::string_literals;
  test::writeFile(t + "/" + InstallationRecordName,
                  "ftw_update.zip\0fTW_korvale_Version.ini\0ftw_update/../other\0fother\0\0xupdate.bat\0dtw_update"s);

  removeWhatInstallationsMade(t);
  EXPECT_EQ(test::folderTree(t), (std::set<std::string>{"TW_korvale_Version.ini", "update.bat", "other", "tw_update"}));
}

}  // namespace
}  // namespace korvale::app
