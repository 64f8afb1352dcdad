#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "app/core/main_window.h"
#include "app/shell/settings.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace korvale {
namespace {

std::string settingsFile() { return platform::programFolder() + "/QZV_Config.ini"; }

struct Settings : ::testing::Test {
  void TearDown() override { std::remove(settingsFile().c_str()); }
  static std::vector<bool> boxes() { return {选择框EX1->checked(), 选择框EX2->checked(), 选择框EX3->checked()}; }
};

TEST_F(Settings, OnlyTheValue真ChecksABox) {
  const struct {
    const char* file;  // nullptr: no file
    std::vector<bool> expected;
  } cases[] = {
      {nullptr, {true, true, true}},
      {"[Config]\r\nCloud=假\r\nLearn=真\r\n", {false, true, true}},
      {"[Config]\r\nCloud=\r\nLearn=1\r\nDeep=true\r\n", {false, false, false}},
      {"[config]\r\nDEEP=真\r\n[Other]\r\nCloud=假\r\n", {true, true, true}},
  };
  for (const auto& c : cases) {
    std::remove(settingsFile().c_str());
    if (c.file) test::writeFile(settingsFile(), c.file);
    for (ui::CheckBox* box : {选择框EX1, 选择框EX2, 选择框EX3}) box->setChecked(!c.expected[0]);
    loadSettings();
    EXPECT_EQ(boxes(), c.expected) << (c.file ? c.file : "no file");
  }
}

TEST_F(Settings, SaveWritesTheBoxesInOrderAndSaysWhetherItSaved) {
  platform::ui::testing::clearPrompts();
  选择框EX1->setChecked(true);
  选择框EX2->setChecked(false);
  选择框EX3->setChecked(true);
  saveSettings();
  EXPECT_EQ(test::readFile(settingsFile()), "[Config]\nCloud=真\nLearn=假\nDeep=真\n");
  loadSettings();
  EXPECT_EQ(boxes(), (std::vector<bool>{true, false, true}));
  // A settings file that cannot be written (a folder stands in its place).
  std::remove(settingsFile().c_str());
  ASSERT_EQ(mkdir(settingsFile().c_str(), 0700), 0);
  saveSettings();
  rmdir(settingsFile().c_str());
  auto asked = platform::ui::testing::prompts();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "配置保存成功");
  EXPECT_EQ(asked[0].style, 64);
  EXPECT_EQ(asked[1].text, "配置保存失败");
  EXPECT_EQ(asked[1].style, 16);
  for (const auto& prompt : asked) EXPECT_EQ(prompt.title, "配置保存");
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A save that ends in the middle of its write, killed there or with the write
// failing part-way, leaves the settings file as it was and nothing beside it.
TEST_F(Settings, ASaveCutShortInItsWriteLeavesNothingBesideTheFile) {
  const std::string before = "[Config]\nCloud=假\nLearn=假\nDeep=假\n";
  for (test::AtSizeLimit end : {test::AtSizeLimit::Killed, test::AtSizeLimit::WriteFails}) {
    const bool killed = end == test::AtSizeLimit::Killed;
    test::writeFile(settingsFile(), before);
    const std::set<std::string> runFolder = namesIn(platform::programFolder());
    for (ui::CheckBox* box : {选择框EX1, 选择框EX2, 选择框EX3}) box->setChecked(true);
    const std::optional<int> status = test::runWithFileSizeLimit(8, end, [] {
      saveSettings();
      return 0;
    });
    EXPECT_EQ(status, killed ? 1000 + SIGXFSZ : 0) << killed;
    EXPECT_EQ(test::readFile(settingsFile()), before) << killed;
    EXPECT_EQ(namesIn(platform::programFolder()), runFolder) << killed;
  }
}

}  // namespace
}  // namespace korvale
