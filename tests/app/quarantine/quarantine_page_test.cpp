// The page "病毒隔离区" on the real window, over the quarantine folder of this
// run directory, and the user's whole loop from a scan to a restore.
#include <QAbstractButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <thread>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/quarantine/content_md5.h"
#include "app/quarantine/quarantine_page.h"
#include "app/quarantine/quarantine_record.h"
#include "app/quarantine/quarantine_writer.h"
#include "app/shell/show_page.h"
#include "platform/file_io.h"
#include "platform/folder_walk.h"
#include "platform/long_path.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/app/quarantine/quarantine_files.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/child_process.h"
#include "tests/support/deep_tree.h"
#include "tests/support/files.h"
#include "tests/support/locked_file.h"
#include "tests/support/ordinary_user.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;
using Rows = std::vector<std::vector<std::string>>;

const char MomentText[] = "2014年8月2日9时5分3秒";
std::tm fixedClock() {
  std::tm t{};
  t.tm_year = 2014 - 1900;
  t.tm_mon = 7;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

void click(ui::Button* button) { static_cast<QAbstractButton*>(button->widget())->click(); }

// The quarantine list's rows, each as its six cells, in list order.
Rows listedRows() {
  Rows rows;
  for (int row = 1; row <= 超级列表框EX2->rowCount(); ++row) rows.push_back(超级列表框EX2->rowCells(row));
  return rows;
}

Rows sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string md5Of(const std::string& content) { return *quarantine::contentMd5(content); }

class QuarantinePage : public ::testing::Test {
 protected:
  void SetUp() override {
    test::openMainWindow();
    answers::answerPrompts(true);
    answers::clearPrompts();
    quarantine::setQuarantineClock(fixedClock);
    quarantine::testing::emptyQuarantineFolder();
    ASSERT_TRUE(refreshed([] { startQuarantineListRefresh(); }));
    answers::clearPrompts();
  }
  void TearDown() override {
    quarantine::setQuarantineClock(nullptr);
    answers::answerPrompts(false);
  }

  // Runs `action` and waits until the refresh it starts has shown its list.
  static bool refreshed(const std::function<void()>& action) {
    标签EX12->setCaption("");
    action();
    return test::pumpUntil([] { return !标签EX12->caption().empty() && quarantineListIdle == 1; });
  }

  // Quarantines a new file of `content` with the real writer; its path.
  std::string quarantined(const std::string& name, const std::string& content) {
    return quarantinedAt(folder / name, content);
  }
  static std::string quarantinedAt(const std::string& path, const std::string& content) {
    test::writeFile(platform::OpenablePath(path).path(), content);
    EXPECT_EQ(quarantine::quarantineFile(path, "病毒文件", "Trojan.X"), 1) << path;
    return path;
  }
  // The six cells the list shows for a file that quarantined() wrote.
  static std::vector<std::string> rowOf(const std::string& path, const std::string& content) {
    return {path, "病毒文件", "Trojan.X", md5Of(content), MomentText, std::to_string(content.size()) + " Bytes"};
  }
  static std::string inQuarantine(const std::string& name) { return quarantine::testing::quarantineFolder() + "/" + name; }
  // A quarantine file made by hand from header fields.
  static void sealed(const std::string& name, const std::string& header, const std::string& content,
                     const char* password = quarantine::testing::DefaultPassword) {
    quarantine::testing::writeSealedRecord(inQuarantine(name), quarantine::joinQuarantineRecord(header, content),
                                           password);
  }
  // Lists the folder and makes `row` the current row.
  static void select(int row) {
    ASSERT_TRUE(refreshed([] { startQuarantineListRefresh(); }));
    超级列表框EX2->setCurrentRow(row);
  }
  static std::vector<answers::Prompt> boxes() { return answers::prompts(); }

  test::ScratchFolder folder;
};

void expectBox(const answers::Prompt& box, const std::string& text, int style, const std::string& title) {
  EXPECT_EQ(box.kind, "box");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.style, style);
  EXPECT_EQ(box.title, title);
}

// Scan, quarantine, list and restore, through the window as the user works it.
TEST_F(QuarantinePage, TheUsersWholeLoopFromAThreatFoundToItsRestore) {
  const std::string content = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 7).sample.bytes();
  test::ScratchFolder scanned;
  const std::string threat = scanned / "threat.exe";
  test::writeFile(threat, content);
  ASSERT_GT(call学习引擎(threat, LearnMalicious, 0), 0);

  ASSERT_TRUE(test::scanWithLearningOnly(scanned.path()));
  ASSERT_EQ(test::resultRows(), (Rows{{threat, "病毒文件", "Malware.Orvund.Generic", "100 %", "未处理"}}));

  auto* results = static_cast<QTreeWidget*>(超级列表框EX1->widget());
  answers::queueAnswer(2);  // "隔离"
  emit results->customContextMenuRequested(results->visualItemRect(results->topLevelItem(0)).center());
  EXPECT_EQ(test::resultRows()[0][4], "已隔离");
  EXPECT_FALSE(platform::pathExists(threat));
  ASSERT_EQ(quarantine::testing::quarantineNames().size(), 1u);

  ASSERT_TRUE(refreshed([] { showPage(Page::病毒隔离区); }));
  EXPECT_EQ(listedRows(), (Rows{{threat, "病毒文件", "Malware.Orvund.Generic", md5Of(content), MomentText,
                                 std::to_string(content.size()) + " Bytes"}}));
  EXPECT_EQ(标签EX12->caption(), "共计：1");

  answers::clearPrompts();
  超级列表框EX2->setCurrentRow(1);
  ASSERT_TRUE(refreshed([] { click(按钮EX5); }));
  EXPECT_EQ(test::readFile(threat), content);
  ASSERT_FALSE(test::logLines().empty());
  EXPECT_NE(test::logLines()[0].find("  恢复文件" + threat), std::string::npos) << test::logLines()[0];
  ASSERT_EQ(boxes().size(), 1u);
  expectBox(boxes()[0], "文件恢复成功", 64, "文件恢复");
  EXPECT_TRUE(quarantine::testing::quarantineNames().empty());
  EXPECT_TRUE(listedRows().empty());
  EXPECT_EQ(标签EX12->caption(), "共计：0");
}

// A threat far down a tree, beyond the path limit: quarantined from its row,
// listed and restored under its full path, through the window as the user works it.
TEST_F(QuarantinePage, AFileBeyondThePathLimitGoesToQuarantineAndComesBackToItsPlace) {
  test::DeepTree tree(folder.path(), 30, 200, [](int level) { return "MZ level " + std::to_string(level); });
  const std::string threat = tree.files().back(), content = "MZ level 30";
  ASSERT_FALSE(platform::opensByName(threat));
  // The test reaches the file through its folder's handle.
  const platform::OpenablePath at(threat);
  超级列表框EX1->deleteAllRows();
  const int row = 超级列表框EX1->addRow();
  const std::string cells[] = {threat, "病毒文件", "Trojan.X", "100 %", "未处理"};
  for (int column = 1; column <= 5; ++column) 超级列表框EX1->setCell(row, column, cells[column - 1]);

  auto* results = static_cast<QTreeWidget*>(超级列表框EX1->widget());
  answers::queueAnswer(2);  // "隔离"
  emit results->customContextMenuRequested(results->visualItemRect(results->topLevelItem(0)).center());
  EXPECT_EQ(test::resultRows(), (Rows{{threat, "病毒文件", "Trojan.X", "100 %", "已隔离"}}));
  EXPECT_FALSE(platform::pathExists(at.path()));
  ASSERT_EQ(quarantine::testing::quarantineNames().size(), 1u);

  ASSERT_TRUE(refreshed([] { showPage(Page::病毒隔离区); }));
  EXPECT_EQ(listedRows(), (Rows{rowOf(threat, content)}));
  answers::clearPrompts();
  超级列表框EX2->setCurrentRow(1);
  ASSERT_TRUE(refreshed([] { click(按钮EX5); }));
  ASSERT_EQ(boxes().size(), 1u);
  expectBox(boxes()[0], "文件恢复成功", 64, "文件恢复");
  EXPECT_EQ(test::readFile(at.path()), content);
  EXPECT_FALSE(platform::isSymbolicLink(at.path()));
  EXPECT_NE(test::logLines()[0].find("  恢复文件" + threat), std::string::npos);
  EXPECT_TRUE(quarantine::testing::quarantineNames().empty());
  EXPECT_TRUE(listedRows().empty());
  EXPECT_EQ(platform::listFolderLevel(tree.deepestFolder()).files, std::vector<std::string>{"file.exe"})
      << "nothing is left beside it";
}

// The file written beside the target passes the path limit before the target
// does: both are reached through the folder's handle, and the rules of a
// restore hold there as anywhere.
TEST_F(QuarantinePage, RestoreReachesPlacesAtAndBeyondThePathLimit) {
  test::DeepTree tree(folder.path(), 30, 200, [](int) { return std::string("MZ"); });
  // A target just below the limit, in the deepest folder that leaves room for a name.
  std::string nearFolder;
  for (const std::string& file : tree.files()) {
    const std::string level = file.substr(0, file.rfind('/'));
    if (level.size() + 2 < PATH_MAX - 5) nearFolder = level;
  }
  const std::string nearTarget = nearFolder + "/" + std::string(PATH_MAX - 5 - nearFolder.size() - 1, 'n');
  ASSERT_EQ(nearTarget.size(), PATH_MAX - 5u);
  ASSERT_TRUE(platform::opensByName(nearTarget));
  enum class Before { Nothing, Link, NoFolder };
  const struct {
    const char* what;
    std::string target;
    Before before;
    bool restored;
  } cases[] = {
      {"just below the limit", nearTarget, Before::Nothing, true},
      {"beyond the limit", tree.files().back(), Before::Nothing, true},
      {"beyond the limit, over a link, which goes as a link", tree.files().back(), Before::Link, true},
      {"beyond the limit, into a folder that is not there", tree.deepestFolder() + "/gone/file.exe",
       Before::NoFolder, false},
  };
  const std::string named = folder / "named.exe";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::OpenablePath at(c.target);
    std::error_code absent;
    std::filesystem::remove(at.path(), absent);
    quarantine::testing::emptyQuarantineFolder();
    sealed("record.qzb", c.target + "?" + md5Of("x") + "?1?" + MomentText + "?病毒文件?Trojan.X", "x");
    if (c.before == Before::Link) {
      test::writeFile(named, "what the link names");
      ASSERT_EQ(symlink(named.c_str(), at.path().c_str()), 0);
    }
    select(1);
    answers::clearPrompts();
    restoreQuarantined();
    ASSERT_EQ(boxes().size(), 1u);
    const std::string folderOfTarget = c.target.substr(0, c.target.rfind('/'));
    if (c.restored) {
      expectBox(boxes()[0], "文件恢复成功", 64, "文件恢复");
      EXPECT_EQ(test::readFile(at.path()), "x");
      EXPECT_FALSE(platform::isSymbolicLink(at.path()));
      EXPECT_FALSE(platform::pathExists(inQuarantine("record.qzb")));
      ASSERT_TRUE(test::pumpUntil([] { return 标签EX12->caption() == "共计：0" && quarantineListIdle == 1; }));
      for (const std::string& name : platform::listFolderLevel(folderOfTarget).files) {
        EXPECT_FALSE(platform::isReplaceLeftover(name)) << "left beside the target: " << name;
      }
    } else {
      expectBox(boxes()[0], "文件恢复失败", 16, "文件恢复");
      EXPECT_TRUE(platform::pathExists(inQuarantine("record.qzb")));
      EXPECT_FALSE(platform::listFolderLevel(folderOfTarget).listed) << "the folder is not made";
    }
    if (c.before == Before::Link) {
      EXPECT_EQ(test::readFile(named), "what the link names");
    }
    // Only what the deep tree made stays for it to remove.
    if (c.target != tree.files().back()) std::filesystem::remove(at.path(), absent);
  }
}

TEST_F(QuarantinePage, ListsEveryReadableQuarantineFileAndCountsOnlyThose) {
  const std::string a = quarantined("a.exe", "first file"), b = quarantined("b.exe", "second file");
  const std::string good = "/x/c.exe?" + md5Of("c") + "?1?2015年1月1日?可疑文件?Suspicious.Y";
  sealed("midnight.qzb", good, "c");
  sealed("password.qzb", good, "c", "another password");
  std::string whole = test::readFile(inQuarantine("midnight.qzb"));
  test::writeFile(inQuarantine("truncated.qzb"), whole.substr(0, whole.size() - 8));
  sealed("question.qzb", "/x/d.exe?" + md5Of("d") + "?1?2015年1月1日?病毒文件?Trojan?X", "d");
  sealed("not-listed.bin", good, "c");
  ASSERT_EQ(mkdir(inQuarantine("x.qzb").c_str(), 0755), 0);

  ASSERT_TRUE(refreshed([] { click(按钮EX11); }));
  EXPECT_EQ(sorted(listedRows()),
            sorted({{"/x/c.exe", "可疑文件", "Suspicious.Y", md5Of("c"), "2015年1月1日", "1 Bytes"},
                    rowOf(a, "first file"), rowOf(b, "second file")}));
  EXPECT_EQ(标签EX12->caption(), "共计：3");
  // Each row's value names its entry: the file it came from and its path.
  ASSERT_EQ(quarantineEntries.size(), 3u);
  for (int row = 1; row <= 3; ++row) {
    const QuarantineEntry& entry = quarantineEntries.at(超级列表框EX2->rowValue(row) - 1);
    EXPECT_EQ(entry.recordedPath, 超级列表框EX2->cell(row, 1));
    std::optional<quarantine::QuarantineRecord> record = quarantine::readQuarantineRecord(entry.quarantineFilePath);
    ASSERT_TRUE(record);
    EXPECT_EQ(quarantine::splitQuarantineHeader(record->header)[0], entry.recordedPath);
  }

  const std::string bin = quarantine::testing::quarantineFolder();
  std::filesystem::rename(bin, bin + ".away");
  ASSERT_TRUE(refreshed([] { click(按钮EX11); }));
  EXPECT_TRUE(listedRows().empty());
  EXPECT_EQ(标签EX12->caption(), "共计：0");
  std::filesystem::rename(bin + ".away", bin);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(QuarantinePage, ARefreshAskedForWhileOneRunsIsDropped) {
  quarantined("a.exe", "first file");
  quarantineListIdle = 0;  // as while a refresh runs
  标签EX12->setCaption("");
  std::thread dropped(refreshQuarantineList);
  dropped.join();
  platform::ui::dispatchPendingMessages();
  EXPECT_EQ(标签EX12->caption(), "");
  EXPECT_EQ(quarantineListIdle, 0);
  quarantineListIdle = 1;

  // Two at once, as "刷新" pressed twice. The first has read the folder and
  // runs on until this thread, which handles no message meanwhile, takes its
  // rows; the second comes before that, so it finds the first running and
  // does nothing. A file quarantined in between shows only if it ran.
  std::thread first(refreshQuarantineList);
  first.join();
  ASSERT_EQ(quarantineListIdle, 0) << "the first refresh is no longer running";
  quarantined("b.exe", "second file");
  std::thread second(refreshQuarantineList);
  second.join();
  platform::ui::dispatchPendingMessages();
  EXPECT_EQ(quarantineListIdle, 1);
  EXPECT_EQ(listedRows(), (Rows{rowOf(folder / "a.exe", "first file")}));
  EXPECT_EQ(quarantineEntries.size(), 1u);
  EXPECT_EQ(标签EX12->caption(), "共计：1");
}

TEST_F(QuarantinePage, RestoreWritesTheWholeFileOrNothing) {
  const std::string content = "the quarantined content";
  enum class Before { Nothing, File, Link, NoFolder, ReadOnly };
  const struct {
    const char* what;
    Before before;
    bool restored;
  } cases[] = {
      {"to its place", Before::Nothing, true},
      {"over an existing file", Before::File, true},
      {"over a link, which goes as a link", Before::Link, true},
      {"into a folder that is gone", Before::NoFolder, false},
      {"over a file that may not be written", Before::ReadOnly, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quarantine::testing::emptyQuarantineFolder();
    test::ScratchFolder place;
    const std::string target = place / "restored.exe", named = folder / "named.exe";
    quarantinedAt(target, content);
    ASSERT_EQ(quarantine::testing::quarantineNames().size(), 1u);
    std::string qzb = inQuarantine(quarantine::testing::quarantineNames()[0]);
    std::optional<test::LockedFile> lock;
    if (c.before == Before::File || c.before == Before::ReadOnly) test::writeFile(target, "what stood there before");
    if (c.before == Before::ReadOnly) lock.emplace(target);
    if (c.before == Before::Link) {
      test::writeFile(named, "what the link names");
      ASSERT_EQ(symlink(named.c_str(), target.c_str()), 0);
    }
    if (c.before == Before::NoFolder) std::filesystem::remove_all(place.path());
    select(1);
    answers::clearPrompts();
    std::string logBefore = 编辑框EX2->caption();

    restoreQuarantined();
    ASSERT_EQ(boxes().size(), 1u);
    if (c.restored) {
      expectBox(boxes()[0], "文件恢复成功", 64, "文件恢复");
      EXPECT_EQ(test::readFile(target), content);
      EXPECT_FALSE(platform::pathExists(qzb));
      EXPECT_NE(test::logLines()[0].find("  恢复文件" + target), std::string::npos);
      ASSERT_TRUE(test::pumpUntil([] { return 标签EX12->caption() == "共计：0" && quarantineListIdle == 1; }));
    } else {
      expectBox(boxes()[0], "文件恢复失败", 16, "文件恢复");
      EXPECT_TRUE(platform::pathExists(qzb));
      EXPECT_EQ(编辑框EX2->caption(), logBefore);
      EXPECT_EQ(listedRows().size(), 1u);
    }
    if (c.before == Before::ReadOnly) {
      lock.reset();
      EXPECT_EQ(test::readFile(target), "what stood there before");
    }
    if (c.before == Before::Link) {
      EXPECT_FALSE(std::filesystem::is_symlink(target));
      EXPECT_EQ(test::readFile(named), "what the link names");
    }
    std::vector<std::string> beside;
    if (std::filesystem::exists(place.path()))
      for (const auto& entry : std::filesystem::directory_iterator(place.path())) beside.push_back(entry.path());
    EXPECT_LE(beside.size(), 1u) << "nothing is left beside the target";
  }
}

// A restore that ends in the middle of its write, killed there or with the
// write failing part-way, leaves no part of the threat beside the user's file:
// the place holds what it held, and the quarantine file stays.
TEST_F(QuarantinePage, ARestoreCutShortInItsWriteLeavesNoPartOfTheFile) {
  const std::string content = test::randomBytes(256 << 10, 11);
  for (test::AtSizeLimit end : {test::AtSizeLimit::Killed, test::AtSizeLimit::WriteFails}) {
    for (bool fileThere : {false, true}) {
      const bool killed = end == test::AtSizeLimit::Killed;
      SCOPED_TRACE(std::string(killed ? "killed" : "failed") + (fileThere ? ", over a file" : ""));
      quarantine::testing::emptyQuarantineFolder();
      test::ScratchFolder place;
      const std::string target = place / "restored.exe";
      quarantinedAt(target, content);
      ASSERT_EQ(quarantine::testing::quarantineNames().size(), 1u);
      const std::string qzb = inQuarantine(quarantine::testing::quarantineNames()[0]);
      if (fileThere) test::writeFile(target, "what stood there before");
      const auto before = test::folderContent(place.path());
      select(1);
      const std::optional<int> status = test::runWithFileSizeLimit(64 << 10, end, [] {
        restoreQuarantined();
        return 0;
      });
      EXPECT_EQ(status, killed ? 1000 + SIGXFSZ : 0);
      EXPECT_EQ(test::folderContent(place.path()), before);
      EXPECT_TRUE(platform::pathExists(qzb));
    }
  }
}

// A record made elsewhere names a place that does not mean the same here: only
// "恢复为", into a folder the user picks, takes it out.
TEST_F(QuarantinePage, RestoreTakesOnlyAnAbsolutePathAndRestoreToTakesTheRecordedName) {
  const struct {
    const char* recordedPath;
    const char* name;  // what "恢复为" writes
  } cases[] = {
      {"relative/a.exe", "a.exe"},
      {"C:\\Users\\x\\b.exe", "b.exe"},
      {"/tmp/../c.exe", "c.exe"},
      {"/tmp/./d.exe", "d.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordedPath);
    quarantine::testing::emptyQuarantineFolder();
    sealed("record.qzb", std::string(c.recordedPath) + "?" + md5Of("x") + "?1?" + MomentText + "?病毒文件?Trojan.X",
           "x");
    select(1);
    answers::clearPrompts();
    restoreQuarantined();
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(boxes()[0], "文件恢复失败", 16, "文件恢复");
    EXPECT_TRUE(platform::pathExists(inQuarantine("record.qzb")));

    answers::clearPrompts();
    answers::queuePath(folder.path());
    ASSERT_TRUE(refreshed([] { restoreQuarantinedTo(); }));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].kind, "pick folder");
    EXPECT_EQ(boxes()[0].text, "选择文件放置位置");
    expectBox(boxes()[1], "文件恢复成功", 64, "文件恢复");
    EXPECT_EQ(test::readFile(folder / c.name), "x");
    EXPECT_NE(test::logLines()[0].find(std::string("  恢复文件") + c.recordedPath), std::string::npos);
    EXPECT_FALSE(platform::pathExists(inQuarantine("record.qzb")));
    EXPECT_TRUE(listedRows().empty());
  }
  EXPECT_FALSE(platform::pathExists(platform::programFolder() + "/relative"));
}

TEST_F(QuarantinePage, CommandsWithoutARowOrAFileDoNothingOrFail) {
  quarantined("a.exe", "first file");
  select(0);
  answers::clearPrompts();
  for (auto command : {restoreQuarantined, restoreQuarantinedTo, deleteQuarantined}) command();
  EXPECT_TRUE(boxes().empty()) << "no row is current";

  answers::queuePath("");
  超级列表框EX2->setCurrentRow(1);
  restoreQuarantinedTo();
  ASSERT_EQ(boxes().size(), 1u) << "the picker was cancelled";

  // The file went after the list was made: the row is stale.
  std::filesystem::remove(inQuarantine(quarantine::testing::quarantineNames()[0]));
  answers::clearPrompts();
  restoreQuarantined();
  ASSERT_EQ(boxes().size(), 1u);
  expectBox(boxes()[0], "文件恢复失败", 16, "文件恢复");
  EXPECT_FALSE(platform::pathExists(folder / "a.exe"));
}

TEST_F(QuarantinePage, DeleteRemovesTheQuarantineFileOrSaysItCannot) {
  quarantined("a.exe", "first file");
  const std::string qzb = inQuarantine(quarantine::testing::quarantineNames()[0]);
  select(1);
  answers::clearPrompts();
  {
    test::LockedFile lock(qzb);
    ASSERT_TRUE(lock.locked());
    deleteQuarantined();
  }
  ASSERT_EQ(boxes().size(), 1u);
  expectBox(boxes()[0], "文件删除失败", 16, "文件删除");
  EXPECT_TRUE(platform::pathExists(qzb));
  EXPECT_EQ(listedRows().size(), 1u);

  answers::clearPrompts();
  ASSERT_TRUE(refreshed([] { click(按钮EX7); }));
  ASSERT_EQ(boxes().size(), 1u);
  expectBox(boxes()[0], "文件删除成功", 64, "文件删除");
  EXPECT_FALSE(platform::pathExists(qzb));
  EXPECT_TRUE(listedRows().empty());
  EXPECT_TRUE(platform::pathExists(folder.path())) << "only the quarantine file goes";
}

// Clearing empties "QZVirBin" and nothing outside it, whatever links it holds
// or whether it is a link itself.
TEST_F(QuarantinePage, ClearEmptiesTheQuarantineFolderAndNothingElse) {
  const std::string bin = quarantine::testing::quarantineFolder();
  test::ScratchFolder kept;
  test::writeFile(kept / "precious.txt", "must survive");
  for (bool binIsALink : {false, true}) {
    SCOPED_TRACE(binIsALink ? "QZVirBin a link" : "QZVirBin a folder");
    quarantined("a.exe", "first file");
    ASSERT_EQ(mkdir((bin + "/sub").c_str(), 0755), 0);
    test::writeFile(bin + "/sub/inner.qzb", "inner");
    ASSERT_EQ(symlink(kept.path().c_str(), (bin + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink((kept / "precious.txt").c_str(), (bin + "/link-to-file.qzb").c_str()), 0);
    if (binIsALink) {
      std::filesystem::rename(bin, folder / "real-bin");
      ASSERT_EQ(symlink((folder / "real-bin").c_str(), bin.c_str()), 0);
    }
    select(1);
    answers::clearPrompts();
    ASSERT_TRUE(refreshed([] { click(按钮EX8); }));
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(boxes()[0], "列表清空成功", 64, "列表清空");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(bin)));
    EXPECT_TRUE(std::filesystem::is_empty(bin));
    EXPECT_TRUE(listedRows().empty());
    EXPECT_EQ(标签EX12->caption(), "共计：0");
    EXPECT_EQ(test::readFile(kept / "precious.txt"), "must survive");
    if (binIsALink) {
      EXPECT_TRUE(platform::pathExists(folder / "real-bin/sub/inner.qzb")) << "what the link named is left alone";
    }
  }
}

// A clear that leaves anything behind says that it failed, and the refresh
// lists what stayed. It runs with an ordinary user's rights to files, and that
// user may not write into one folder: a folder inside "QZVirBin", whose file
// stays with it while the records beside it go, or "QZVirBin" itself, where
// every record stays.
TEST_F(QuarantinePage, AClearThatLeavesSomethingBehindFailsAndListsWhatStayed) {
  const std::string bin = quarantine::testing::quarantineFolder();
  const struct {
    const char* what;
    std::string locked;
    bool everythingStays;
  } cases[] = {{"a folder in it", bin + "/sub", false}, {"the quarantine folder", bin, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quarantine::testing::emptyQuarantineFolder();
    const std::string first = quarantined("a.exe", "first file"), second = quarantined("b.exe", "second file");
    if (!c.everythingStays) {
      ASSERT_TRUE(platform::ensureDirectory(bin + "/sub"));
      test::writeFile(bin + "/sub/inner.qzb", "inner");
    }
    const std::vector<std::string> before = quarantine::testing::quarantineNames();
    test::handToOrdinaryUser(bin);
    // The user opens the run folder too, as the program's own user does, to take the quarantine folder out of it.
    ASSERT_EQ(chmod(platform::programFolder().c_str(), 0755), 0);
    ASSERT_EQ(chmod(c.locked.c_str(), 0555), 0);
    const Rows stayingRows =
        c.everythingStays ? sorted({rowOf(first, "first file"), rowOf(second, "second file")}) : Rows{};
    answers::clearPrompts();
    const bool refreshed =
        test::withOrdinaryUsersFileRights([] { return QuarantinePage::refreshed([] { click(按钮EX8); }); });
    ASSERT_EQ(chmod(c.locked.c_str(), 0755), 0);  // open again, also for an ordinary user
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(boxes()[0], "列表清空失败", 16, "列表清空");
    EXPECT_EQ(sorted(listedRows()), stayingRows);
    EXPECT_EQ(quarantine::testing::quarantineNames(), c.everythingStays ? before : std::vector<std::string>{"sub"});
    if (!c.everythingStays) EXPECT_EQ(test::readFile(bin + "/sub/inner.qzb"), "inner");
  }
}

}  // namespace
}  // namespace korvale::app
