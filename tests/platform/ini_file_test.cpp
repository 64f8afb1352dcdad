#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

namespace korvale::platform {
namespace {

TEST(IniFile, ReadsWithDefaultsCaseInsensitiveNamesAndTrimming) {
  test::ScratchFolder folder;
  std::string file = folder / "a.ini";
  EXPECT_EQ(readProfileString(file, "Config", "Cloud", "真"), "真");  // no file
  test::writeFile(file, "[Other]\r\nCloud=no\r\n[config]\r\n  CLOUD =  假 \r\nLearn=\r\nDeep=\"1\"\r\nLong=" +
                            std::string(20000, 'x') + "\r\n");
  const struct {
    const char* key;
    std::string expected;
  } cases[] = {{"Cloud", "假"}, {"Learn", ""}, {"Deep", "1"}, {"Missing", "真"}, {"Long", std::string(10239, 'x')}};
  for (const auto& c : cases) EXPECT_EQ(readProfileString(file, "Config", c.key, "真"), c.expected) << c.key;
  EXPECT_EQ(readProfileString(file, "Nope", "Cloud", "dflt"), "dflt");
}

TEST(IniFile, WriterCreatesFileAndSectionAndReplacesKeysInPlace) {
  test::ScratchFolder folder;
  std::string file = folder / "b.ini";
  ASSERT_TRUE(writeProfileString(file, "Config", "Cloud", "真"));
  ASSERT_TRUE(writeProfileString(file, "Config", "Learn", "假"));
  ASSERT_TRUE(writeProfileString(file, "Config", "Deep", "真"));
  EXPECT_EQ(test::readFile(file), "[Config]\nCloud=真\nLearn=假\nDeep=真\n");

  test::writeFile(file, "[A]\nx=1\n\n[config]\nlearn=真\n\n[B]\ny=2\n");
  ASSERT_TRUE(writeProfileString(file, "Config", "Learn", "假"));
  ASSERT_TRUE(writeProfileString(file, "Config", "Deep", "真"));
  ASSERT_TRUE(writeProfileString(file, "Quarantine", "Password", "p w"));
  EXPECT_EQ(test::readFile(file), "[A]\nx=1\n\n[config]\nLearn=假\nDeep=真\n\n[B]\ny=2\n[Quarantine]\nPassword=p w\n");
}

TEST(IniFile, ASettingsFileThatCannotBeReadIsNeverReplaced) {
  // Writing one key must not drop the lines it could not read, such as the
  // quarantine password that every quarantine file depends on. The locked
  // file is written by an ordinary user, whom its mode keeps out.
  test::ScratchFolder folder;
  test::handToOrdinaryUser(folder.path());
  std::string fifo = folder / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string locked = folder / "locked.ini";
  test::writeFile(locked, "[Quarantine]\nPassword=secret\n");
  test::handToOrdinaryUser(locked);
  ASSERT_EQ(chmod(locked.c_str(), 0200), 0);
  EXPECT_FALSE(writeProfileString(fifo, "Config", "Cloud", "假"));
  EXPECT_FALSE(std::filesystem::is_regular_file(fifo));
  EXPECT_EQ(test::asOrdinaryUser([&] { return writeProfileString(locked, "Config", "Cloud", "假") ? 1 : 0; }), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0600), 0);  // for a test not run by root to read it
  EXPECT_EQ(test::readFile(locked), "[Quarantine]\nPassword=secret\n");
}

// The settings file is a link to one kept elsewhere: that file gets the key
// and the link stays.
TEST(IniFile, ASettingsFileThatIsALinkUpdatesTheFileItNames) {
  test::ScratchFolder folder;
  test::writeFile(folder / "kept.ini", "[Quarantine]\nPassword=secret\n");
  ASSERT_EQ(symlink("kept.ini", (folder / "QZV_Config.ini").c_str()), 0);
  ASSERT_TRUE(writeProfileString(folder / "QZV_Config.ini", "Config", "Cloud", "假"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "QZV_Config.ini"));
  EXPECT_EQ(test::readFile(folder / "kept.ini"), "[Quarantine]\nPassword=secret\n[Config]\nCloud=假\n");
}

TEST(IniFile, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(writeProfileString("/nonexistent-folder/x.ini", "A", "b", "c"));
}

}  // namespace
}  // namespace korvale::platform
