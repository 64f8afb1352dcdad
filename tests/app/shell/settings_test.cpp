#include <gtest/gtest.h>

#include "app/core/main_window.h"
#include "app/shell/settings.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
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

}  // namespace
}  // namespace korvale
