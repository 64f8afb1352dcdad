#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"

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
  // quarantine password that every quarantine file depends on.
  test::ScratchFolder folder;
  std::vector<std::string> unreadable;
  unreadable.push_back(folder / "fifo.ini");
  ASSERT_EQ(mkfifo(unreadable.back().c_str(), 0600), 0);
  if (geteuid() != 0) {  // root reads any file
    unreadable.push_back(folder / "locked.ini");
    test::writeFile(unreadable.back(), "[Quarantine]\nPassword=secret\n");
    ASSERT_EQ(chmod(unreadable.back().c_str(), 0200), 0);
  }
  for (const std::string& file : unreadable) {
    EXPECT_FALSE(writeProfileString(file, "Config", "Cloud", "假")) << file;
    EXPECT_FALSE(std::filesystem::is_regular_file(file) && test::readFile(file).find("Cloud") != std::string::npos)
        << file;
  }
}

TEST(IniFile, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(writeProfileString("/nonexistent-folder/x.ini", "A", "b", "c"));
}

}  // namespace
}  // namespace korvale::platform
