#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/core/main_window.h"
#include "app/shell/settings.h"
#include "platform/file_io.h"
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
    // Each box the other way first, so a box that loading left alone shows.
    ui::CheckBox* const all[] = {选择框EX1, 选择框EX2, 选择框EX3};
    for (int i = 0; i < 3; ++i) all[i]->setChecked(!c.expected[i]);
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


// The first save after a fresh install, all three switches turned off, ends
// at the write that passes a size limit: killed there, or with the disk full
// from there on. The whole new file is larger than the limit, the file with
// only the first key is not: written key by key, Cloud went off alone.
TEST_F(Settings, ASaveCutShortKeepsTheOldSwitchesWhole) {
  constexpr std::uint64_t Limit = 24;  // "[Config]\nCloud=假\n" fits, the whole file does not
  for (test::AtSizeLimit end : {test::AtSizeLimit::Killed, test::AtSizeLimit::WriteFails}) {
    const bool killed = end == test::AtSizeLimit::Killed;
    std::remove(settingsFile().c_str());
    for (ui::CheckBox* box : {选择框EX1, 选择框EX2, 选择框EX3}) box->setChecked(false);
    const std::optional<int> status = test::runWithFileSizeLimit(Limit, end, [] {
      platform::ui::testing::clearPrompts();
      saveSettings();
      auto asked = platform::ui::testing::prompts();
      return asked.size() == 1 && asked[0].text == "配置保存失败" ? 0 : 1;
    });
    EXPECT_EQ(status, killed ? 1000 + SIGXFSZ : 0) << killed;
    EXPECT_FALSE(platform::pathExists(settingsFile())) << killed << ": " << test::readFile(settingsFile());
    loadSettings();
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, true})) << killed;
  }
}

// Waits for `count` replacements of the settings file, a minute at most.
bool awaitReplacements(int watch, int count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  alignas(inotify_event) char buffer[4096];
  while (count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd ready{watch, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
    ssize_t n = read(watch, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->len > 0 && std::string(event->name) == "QZV_Config.ini") --count;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return true;
}

// A user who saves the switches while the program is killed: a child saves
// in a loop, turning all three on and off in turn, and is killed as soon as
// the settings file has been replaced a number of times (one to five). The
// file it leaves holds the switches of one save, whole.
TEST_F(Settings, KillsDuringSavesLeaveTheOldOrTheNewSwitchesNeverAMix) {
  constexpr int Kills = 40;
  int mixes = 0;
  for (int trial = 0; trial < Kills; ++trial) {
    test::writeFile(settingsFile(), "[Config]\nCloud=假\nLearn=假\nDeep=假\n");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, platform::programFolder().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (bool on = true;; on = !on) {
        for (ui::CheckBox* box : {选择框EX1, 选择框EX2, 选择框EX3}) box->setChecked(on);
        saveSettings();
      }
    }
    const bool replaced = awaitReplacements(watch, trial % 5 + 1);
    kill(saver, SIGKILL);
    EXPECT_EQ(test::waitForChild(saver, std::chrono::minutes(1)), 1000 + SIGKILL);
    close(watch);
    ASSERT_TRUE(replaced) << "trial " << trial << ": the saving child replaced no settings file within a minute";
    loadSettings();
    const std::vector<bool> left = boxes();
    if (left != std::vector<bool>(3, left[0])) ++mixes;
  }
  std::printf("%d of %d kills left a mix of switches\n", mixes, Kills);
  RecordProperty("kills_leaving_a_mix", mixes);
  EXPECT_EQ(mixes, 0) << "of " << Kills << " kills";
}

}  // namespace
}  // namespace korvale
