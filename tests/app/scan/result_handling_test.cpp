// The result list's menu and "处理病毒", on the real window with the real
// learning library and quarantine folder of this run directory.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/quarantine/quarantine_record.h"
#include "app/scan/process_all_threats.h"
#include "app/scan/result_menu.h"
#include "app/scan/scan_job.h"
#include "platform/file_io.h"
#include "platform/long_path.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/app/quarantine/quarantine_files.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/deep_tree.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;
using Rows = std::vector<std::vector<std::string>>;

class ResultHandling : public ::testing::Test {
 protected:
  void SetUp() override {
    test::openMainWindow();
    answers::answerPrompts(true);
    answers::clearPrompts();
    超级列表框EX1->deleteAllRows();
    quarantine::testing::emptyQuarantineFolder();
  }
  void TearDown() override { answers::answerPrompts(false); }

  // A file the learning engine can learn (twelve FeatureWindows), with its own bytes.
  std::string sampleFile(const std::string& name) { return sampleFileAt(folder / name); }
  std::string sampleFileAt(const std::string& path) {
    const std::string bytes = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, ++seed).sample.bytes();
    test::writeFile(platform::OpenablePath(path).path(), bytes);
    return path;
  }
  // A result row as the verdict adds it, with the given status.
  static int addRow(const std::string& path, const std::string& status) {
    ui::ListView& results = *超级列表框EX1;
    int row = results.addRow();
    const std::string cells[] = {path, "病毒文件", "Malware.Orvund.Generic", "100 %", status};
    for (int column = 1; column <= 5; ++column) results.setCell(row, column, cells[column - 1]);
    return row;
  }
  static std::string status(int row) { return 超级列表框EX1->cell(row, 5); }
  // The paths that the quarantine files record, sorted.
  static std::vector<std::string> recordedPaths() {
    std::vector<std::string> paths;
    for (const std::string& name : quarantine::testing::quarantineNames()) {
      std::optional<quarantine::QuarantineRecord> record =
          quarantine::readQuarantineRecord(quarantine::testing::quarantineFolder() + "/" + name);
      paths.push_back(record ? quarantine::splitQuarantineHeader(record->header)[0] : "unreadable " + name);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  test::ScratchFolder folder;
  std::uint32_t seed = 100;
};

enum class Target { File, Missing, Link };

// Beside the folder and far down a tree beyond the path limit alike: the row
// and the quarantine record keep the file's full path.
TEST_F(ResultHandling, EachMenuActionWritesItsStatusWhateverTheRowsStatusWasAndHoweverDeepTheFile) {
  const struct {
    const char* what;
    int item;
    const char* startStatus;
    Target target;
    const char* endStatus;
    const char* box;  // "" for none
    bool fileRemains;
    int quarantined;  // quarantine files written
  } cases[] = {
      {"false positive", 1, "未处理", Target::File, "已忽略", "误报解决成功", true, 0},
      {"false positive the engine cannot learn", 1, "处理失败", Target::Missing, "已忽略", "误报解决失败", false, 0},
      {"quarantine", 2, "未处理", Target::File, "已隔离", "", false, 1},
      {"quarantine again", 2, "已隔离", Target::Missing, "处理失败", "", false, 0},
      {"quarantine a link", 2, "未处理", Target::Link, "处理失败", "", true, 0},
      {"delete", 3, "已忽略", Target::File, "已删除", "", false, 0},
      {"delete after quarantine", 3, "已隔离", Target::Missing, "处理失败", "", false, 0},
      {"delete a link", 3, "未处理", Target::Link, "处理失败", "", true, 0},
      {"ignore", 4, "处理失败", Target::File, "已忽略", "", true, 0},
  };
  test::DeepTree tree(folder.path(), 30, 200, [](int) { return std::string("MZ"); });
  ASSERT_FALSE(platform::opensByName(tree.files().back()));
  for (const std::string& path : {folder / "threat.exe", tree.files().back()}) {
    // The test reaches the deep file through its folder's handle too.
    const platform::OpenablePath at(path);
    std::filesystem::remove(at.path());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (platform::opensByName(path) ? "" : ", beyond the path limit"));
      超级列表框EX1->deleteAllRows();
      quarantine::testing::emptyQuarantineFolder();
      answers::clearPrompts();
      std::string logBefore = 编辑框EX2->caption();
      std::string named = sampleFile("named.exe");
      if (c.target == Target::File) std::filesystem::rename(named, at.path());
      if (c.target == Target::Link) {
        ASSERT_EQ(symlink(named.c_str(), at.path().c_str()), 0);
      }
      std::string content = test::readFile(c.target == Target::File ? at.path() : named);

      addRow(folder / "other.exe", "未处理");
      int row = addRow(path, c.startStatus);
      answers::queueAnswer(c.item);
      showResultMenu(row);

      EXPECT_EQ(test::resultRows(),
                (Rows{{folder / "other.exe", "病毒文件", "Malware.Orvund.Generic", "100 %", "未处理"},
                      {path, "病毒文件", "Malware.Orvund.Generic", "100 %", c.endStatus}}));
      std::vector<answers::Prompt> asked = answers::prompts();
      ASSERT_EQ(asked.size(), std::string(c.box).empty() ? 1u : 2u);
      EXPECT_EQ(asked[0].kind, "menu");
      if (asked.size() == 2) {
        EXPECT_EQ(asked[1].text, c.box);
        bool failed = std::string(c.box) == "误报解决失败";
        EXPECT_EQ(asked[1].style, failed ? 16 : 64);
        EXPECT_EQ(asked[1].title, failed ? "错误" : "提示");
      }
      EXPECT_EQ(platform::pathExists(at.path()), c.fileRemains);
      if (c.target == Target::Link) {
        EXPECT_TRUE(std::filesystem::is_symlink(at.path()));
        EXPECT_EQ(test::readFile(named), content) << "what the link names stays";
      }
      EXPECT_EQ(recordedPaths(), std::vector<std::string>(c.quarantined, path));
      EXPECT_EQ(编辑框EX2->caption(), logBefore) << "no action writes a log line";
      std::filesystem::remove(at.path());
      std::filesystem::remove(named);
    }
  }
}

// The engine learns the file but cannot keep what it learned (there is no
// "Def" to save it into): the false positive is not claimed as solved, and
// the row is still set aside. Nothing of it stays learned: with "Def" back, the
// same action learns it.
TEST_F(ResultHandling, AFalsePositiveWhoseLearningCannotBeSavedIsReportedAsFailed) {
  const std::string definitions = platform::programFolder() + "/Def";
  seed = 700;  // a file that no other case learns
  const std::string path = sampleFile("threat.exe");
  for (const char* box : {"误报解决失败", "误报解决成功"}) {
    SCOPED_TRACE(box);
    if (std::string(box) == "误报解决失败") test::removeTree(definitions);
    else std::filesystem::create_directory(definitions);
    超级列表框EX1->deleteAllRows();
    answers::clearPrompts();
    const int row = addRow(path, "未处理");
    answers::queueAnswer(1);
    showResultMenu(row);
    std::vector<answers::Prompt> asked = answers::prompts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, box);
    EXPECT_EQ(status(row), "已忽略");
  }
}

TEST_F(ResultHandling, ARightClickBesideTheRowsShowsNoMenu) {
  addRow(folder / "a.exe", "未处理");
  addRow(folder / "b.exe", "未处理");
  超级列表框EX1->setCurrentRow(2);
  showResultMenu(0);
  EXPECT_TRUE(answers::prompts().empty());
  EXPECT_EQ(超级列表框EX1->currentRow(), 2);
}

// Clicks as the mouse makes them, in the middle of the list's visible width; a
// right-click brings the context menu between press and release.
void clickRow(QTreeWidget& list, int row, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* viewport = list.viewport();
  QPoint at(viewport->width() / 2, list.visualItemRect(list.topLevelItem(row - 1)).center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  if (button == Qt::RightButton) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
}

// The status that an action writes stands in the last column, where the user
// has scrolled to read it.
TEST_F(ResultHandling, ARightClickKeepsTheListScrolledWhereTheUserLeftIt) {
  for (const char* name : {"a.exe", "b.exe", "c.exe"}) addRow(folder / name, "未处理");
  auto* results = static_cast<QTreeWidget*>(超级列表框EX1->widget());
  ASSERT_TRUE(results->isVisible());
  QScrollBar* across = results->horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0) << "the columns are wider than the list";
  across->setValue(across->maximum());
  answers::queueAnswer(4);  // "忽略"
  clickRow(*results, 2, Qt::RightButton);
  EXPECT_EQ(status(2), "已忽略");
  EXPECT_EQ(超级列表框EX1->currentRow(), 2);
  EXPECT_EQ(across->value(), across->maximum());
}

// 学习引擎 dispatches messages between the pieces of a file it reads, so a
// click on another row, or a new scan that refills the list, can come while
// "解决误报" learns a large file. The status then goes to the chosen row only,
// and only while it still shows the file learned.
TEST_F(ResultHandling, AFalsePositiveMarksOnlyTheRowOfTheFileLearnedWhateverHappensMeanwhile) {
  constexpr std::size_t MiB = 1048576;
  auto* list = static_cast<QTreeWidget*>(超级列表框EX1->widget());
  ASSERT_TRUE(list->isVisible());
  const std::string other = sampleFile("other.exe"), refill[] = {sampleFile("new1.exe"), sampleFile("new2.exe")};
  auto row = [](const std::string& path, const std::string& status) {
    return std::vector<std::string>{path, "病毒文件", "Malware.Orvund.Generic", "100 %", status};
  };
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    bool learnedRowStays;
  } cases[] = {
      {"the user clicks the second row", [&] { clickRow(*list, 2); }, true},
      {"a new scan refills the list and the user clicks its first row",
       [&] {
         超级列表框EX1->deleteAllRows();
         for (const std::string& path : refill) addRow(path, "未处理");
         clickRow(*list, 1);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three pieces, with every slot's probe in its region: the learn reads to
    // the last piece and learns the file.
    test::Sample sample(3 * MiB, ++seed);
    for (int slot = 1; slot <= 12; ++slot) sample.probe(slot, 13 + MiB / 4 * test::Multiplier[slot - 1] + 100);
    const std::string large = sample.writeTo(folder, "large" + std::to_string(seed) + ".exe");
    超级列表框EX1->deleteAllRows();
    answers::clearPrompts();
    addRow(large, "未处理");
    addRow(other, "未处理");
    // Nothing dispatches messages before the learn does: the action runs inside it.
    bool ranDuringLearn = false;
    QObject thisCase;
    QTimer::singleShot(0, &thisCase, [&] {
      ranDuringLearn = answers::prompts().size() == 1;  // the menu's choice, not yet the box
      c.meanwhile();
    });
    answers::queueAnswer(1);
    clickRow(*list, 1, Qt::RightButton);
    EXPECT_TRUE(ranDuringLearn);

    const Rows after = c.learnedRowStays ? Rows{row(large, "已忽略"), row(other, "未处理")}
                                         : Rows{row(refill[0], "未处理"), row(refill[1], "未处理")};
    EXPECT_EQ(test::resultRows(), after);
    std::vector<answers::Prompt> asked = answers::prompts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "误报解决成功");
  }
}

// The one click of this run: the button stays disabled for good.
TEST_F(ResultHandling, ProcessingAllThreatsQuarantinesTheOpenRowsOnceAndForGood) {
  const std::string open = sampleFile("open.exe"), ignored = sampleFile("ignored.exe"),
                    failed = sampleFile("failed.exe"), deleted = sampleFile("deleted.exe"),
                    later = sampleFile("later.exe");
  addRow(open, "未处理");
  addRow(ignored, "已忽略");
  addRow(failed, "处理失败");
  addRow(deleted, "已删除");
  ASSERT_FALSE(按钮EX1->disabled());
  ASSERT_TRUE(按钮EX1->widget());
  static_cast<QAbstractButton*>(按钮EX1->widget())->click();
  addRow(later, "未处理");  // after the click: not this run's
  EXPECT_TRUE(按钮EX1->disabled());

  ASSERT_TRUE(test::pumpUntil([] { return status(3) != "处理失败"; }));
  EXPECT_EQ(status(1), "已隔离");
  EXPECT_EQ(status(2), "已忽略");
  EXPECT_EQ(status(3), "已隔离");
  EXPECT_EQ(status(4), "已删除");
  EXPECT_FALSE(platform::pathExists(open));
  EXPECT_TRUE(platform::pathExists(ignored));
  EXPECT_FALSE(platform::pathExists(failed));
  EXPECT_TRUE(platform::pathExists(deleted));
  EXPECT_EQ(quarantine::testing::quarantineNames().size(), 2u);
  EXPECT_TRUE(answers::prompts().empty()) << "no summary";
  // Had the worker read the rows when it started rather than at the click, it
  // would take the later row next, 100 ms after the third; ten times that passes.
  EXPECT_FALSE(test::pumpUntil([] { return status(5) != "未处理"; }, std::chrono::seconds(1)));
  EXPECT_TRUE(platform::pathExists(later));

  // A new scan fills the list again; the button stays as it is.
  ASSERT_TRUE(test::ensureAScanJobRan(folder / "none"));
  ScanRoots = {folder / "none"};
  startScanJob();
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_TRUE(按钮EX1->disabled());
}

// The worker is called on a thread of the test here, so the test knows when it has ended.
TEST_F(ResultHandling, TheWorkerVisitsOnlyTheRowsOfTheClick) {
  std::vector<std::string> paths;
  for (const char* name : {"one.exe", "two.exe"}) {
    paths.push_back(sampleFile(name));
    addRow(paths.back(), "未处理");
  }
  std::string later = sampleFile("later.exe");
  addRow(later, "未处理");
  std::thread worker([&paths] { processAllThreats(paths); });
  worker.join();
  EXPECT_EQ(status(1), "已隔离");
  EXPECT_EQ(status(2), "已隔离");
  EXPECT_EQ(status(3), "未处理");
  EXPECT_TRUE(platform::pathExists(later));
}

// "处理病毒" reaches a file far down a tree, beyond the path limit, as any other.
TEST_F(ResultHandling, TheWorkerQuarantinesAFileBeyondThePathLimit) {
  test::DeepTree tree(folder.path(), 30, 200, [](int) { return std::string("MZ"); });
  const std::vector<std::string> paths = {sampleFile("near.exe"), sampleFileAt(tree.files().back())};
  ASSERT_FALSE(platform::opensByName(paths[1]));
  for (const std::string& path : paths) addRow(path, "未处理");
  std::thread worker([&paths] { processAllThreats(paths); });
  worker.join();
  EXPECT_EQ(test::resultRows(), (Rows{{paths[0], "病毒文件", "Malware.Orvund.Generic", "100 %", "已隔离"},
                                      {paths[1], "病毒文件", "Malware.Orvund.Generic", "100 %", "已隔离"}}));
  EXPECT_FALSE(platform::pathExists(platform::OpenablePath(paths[1]).path()));
  std::vector<std::string> recorded = paths;
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recordedPaths(), recorded);
}

// A new scan empties and refills the list while the worker runs: the worker
// never marks a row of the new list, nor quarantines its files.
TEST_F(ResultHandling, TheWorkerLeavesAListThatANewScanRefilled) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 6; ++i) {
    first.push_back(sampleFile("first" + std::to_string(i) + ".exe"));
    addRow(first.back(), "未处理");
  }
  for (int i = 0; i < 6; ++i) second.push_back(sampleFile("second" + std::to_string(i) + ".exe"));
  std::thread worker([&first] { processAllThreats(first); });
  ASSERT_TRUE(test::pumpUntil([] { return status(1) == "已隔离"; }));
  超级列表框EX1->deleteAllRows();
  for (const std::string& path : second) addRow(path, "未处理");
  worker.join();
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(status(row), "未处理") << row;
  for (const std::string& path : second) EXPECT_TRUE(platform::pathExists(path)) << path;
  EXPECT_TRUE(platform::pathExists(first.back())) << "the worker stopped at the refilled list";
}

}  // namespace
}  // namespace korvale::app
