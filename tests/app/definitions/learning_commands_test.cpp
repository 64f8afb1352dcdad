#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include "app/core/main_window.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;

bool busy() {
  return 超级按钮EX12->disabled() && 超级按钮EX13->disabled() && 超级按钮EX14->disabled() && 标签EX19->visible();
}
bool idle() {
  return !超级按钮EX12->disabled() && !超级按钮EX13->disabled() && !超级按钮EX14->disabled() && !标签EX19->visible();
}

struct Row {
  ui::SuperButton* button;
  const char* prompt;
  const char* prefix;
  const char* title;
  const char* success;
  const char* failure;
};
Row white() { return {超级按钮EX13, "选择待学习的白文件或文件夹", "学习白文件：", "学习白文件", "学习成功", "学习失败"}; }
Row black() { return {超级按钮EX12, "选择待学习的黑文件或文件夹", "学习黑文件：", "学习黑文件", "学习成功", "学习失败"}; }
Row unlearn() { return {超级按钮EX14, "选择待反学习的文件或文件夹", "反学习文件：", "反学习文件", "反学习成功", "反学习失败"}; }

// What one press of a learning button showed.
struct Pressed {
  std::vector<answers::Prompt> prompts;
  // Each caption of 标签EX19 seen during the command's pauses, once.
  std::vector<std::string> captions;
  bool busyWhileWalking = true;
};

// Presses the row's button and picks `path` ("" cancels the picker).
Pressed press(const Row& row, const std::string& path) {
  answers::clearPrompts();
  answers::queuePath(path);
  Pressed run;
  std::string before = 标签EX19->caption();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::string now = 标签EX19->caption();
    if (now == before) return;
    run.captions.push_back(now);
    run.busyWhileWalking = run.busyWhileWalking && busy();
    before = now;
  });
  watch.start(0);
  test::click(row.button);
  watch.stop();
  run.prompts = answers::prompts();
  return run;
}

class LearningCommands : public ::testing::Test {
 protected:
  void SetUp() override { test::emptyDefinitions(); }
  test::ScratchFolder folder;
};

void expectOutcome(const Pressed& run, const Row& row, bool success) {
  ASSERT_EQ(run.prompts.size(), 2u);
  EXPECT_EQ(run.prompts[0].kind, "pick folder");
  EXPECT_EQ(run.prompts[0].text, row.prompt);
  EXPECT_EQ(run.prompts[0].checkText, "files too");
  EXPECT_EQ(run.prompts[1].text, success ? row.success : row.failure);
  EXPECT_EQ(run.prompts[1].style, success ? 64 : 16);
  EXPECT_EQ(run.prompts[1].title, row.title);
  EXPECT_TRUE(idle());
}

// s: a.exe, x (b.exe, y (c.exe)), z (d.exe), with a hidden file and folder, a
// link to a file, links to folders (one back to s itself) and a FIFO.
TEST_F(LearningCommands, AFolderIsWalkedBreadthFirstWithItsOwnFilesFirst) {
  std::string s = folder / "s";
  for (const char* sub : {"", "/x", "/x/y", "/z", "/.hidden"}) ASSERT_TRUE(platform::ensureDirectory(s + sub));
  for (const char* file : {"/a.exe", "/.h.exe", "/x/b.exe", "/x/y/c.exe", "/z/d.exe", "/.hidden/e.exe"})
    test::writeFile(s + file, file);
  ASSERT_EQ(symlink("a.exe", (s + "/file-link").c_str()), 0);
  ASSERT_EQ(symlink("x", (s + "/folder-link").c_str()), 0);
  ASSERT_EQ(symlink(s.c_str(), (s + "/z/back-to-s").c_str()), 0);
  ASSERT_EQ(mkfifo((s + "/fifo").c_str(), 0644), 0);
  // The listing order of the file system decides the order within a level.
  auto level = [](const std::string& path, platform::FolderEntry::Kind kind) {
    std::vector<std::string> names;
    for (const auto& entry : platform::listFolder(path))
      if (entry.kind == kind) names.push_back(path + "/" + entry.name);
    return names;
  };
  std::vector<std::string> expected = level(s, platform::FolderEntry::File);
  for (const std::string& sub : level(s, platform::FolderEntry::Folder))
    for (const std::string& file : level(sub, platform::FolderEntry::File)) expected.push_back(file);
  expected.push_back(s + "/x/y/c.exe");
  ASSERT_EQ(expected.size(), 7u);

  Row row = black();
  Pressed run = press(row, s);

  std::vector<std::string> expectedCaptions;
  for (const std::string& path : expected) expectedCaptions.push_back(row.prefix + path);
  EXPECT_EQ(run.captions, expectedCaptions);
  EXPECT_TRUE(run.busyWhileWalking);
  // None of them is a learnable file: the outcome is still a success.
  expectOutcome(run, row, true);
  EXPECT_EQ(标签EX19->caption(), expectedCaptions.back());
}

// Each row's mode and flag, seen through the store files: white learns into
// the clean stores, black into the malicious ones, unlearning cleans both.
TEST_F(LearningCommands, EachRowTeachesTheEngineItsOwnWay) {
  std::string sample = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5).sample.writeTo(folder, "m.exe");
  constexpr std::size_t learned = 12 * 14;
  const struct {
    const char* what;
    std::vector<Row> presses;
    std::size_t black, white;
  } cases[] = {
      {"white", {white()}, 0, learned},
      {"black", {black()}, learned, 0},
      {"unlearn", {black(), white(), unlearn()}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::emptyDefinitions();
    for (const Row& row : c.presses) {
      Pressed run = press(row, sample);
      expectOutcome(run, row, true);
      // One file: no pause, and the label keeps the caption of that file.
      EXPECT_TRUE(run.captions.empty());
      EXPECT_EQ(标签EX19->caption(), row.prefix + sample);
    }
    EXPECT_EQ(test::blackStoreBytes(), c.black);
    EXPECT_EQ(test::whiteStoreBytes(), c.white);
  }
}

TEST_F(LearningCommands, AnEmptyFolderEndsInSuccessWithoutAnEngineCall) {
  std::string empty = folder / "empty";
  ASSERT_TRUE(platform::ensureDirectory(empty));
  标签EX19->setCaption("earlier");
  for (const Row& row : {white(), unlearn()}) {
    Pressed run = press(row, empty);
    expectOutcome(run, row, true);
    EXPECT_TRUE(run.captions.empty());
    EXPECT_EQ(标签EX19->caption(), "earlier");
  }
}

// A path that names nothing fails without ever entering the busy state; a
// cancelled picker changes nothing and shows no box.
TEST_F(LearningCommands, NothingPickedOrNothingThereLeavesTheButtonsAlone) {
  标签EX19->setCaption("earlier");
  bool idleAtBox = false;
  answers::onPrompt([&](const answers::Prompt& p) {
    if (p.kind == "box") idleAtBox = idle();
  });
  for (const Row& row : {black(), unlearn()}) {
    idleAtBox = false;
    Pressed failed = press(row, folder / "nothing here");
    expectOutcome(failed, row, false);
    EXPECT_TRUE(idleAtBox);

    Pressed cancelled = press(row, "");
    ASSERT_EQ(cancelled.prompts.size(), 1u);
    EXPECT_EQ(cancelled.prompts[0].kind, "pick folder");
    EXPECT_TRUE(idle());
    EXPECT_EQ(标签EX19->caption(), "earlier");
  }
  answers::onPrompt(nullptr);
}

}  // namespace
}  // namespace korvale::app
