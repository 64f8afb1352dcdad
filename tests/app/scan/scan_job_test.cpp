#include "app/scan/scan_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/scan/format_elapsed.h"
#include "app/scan/scan_commands.h"
#include "app/scan/scan_page.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "tests/app/scan/scan_window.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

std::vector<std::string> queued() {
  std::lock_guard lock(*queueLock);
  return currentScanJob()->queue;
}

// Runs a job over `roots` with both engines off and waits for its end.
void runJob(const std::vector<std::string>& roots) {
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  ScanRoots = roots;
  startScanJob();
  ASSERT_TRUE(test::waitForJobEnd());
}

class ScanJobTest : public ::testing::Test {
 protected:
  void SetUp() override { test::openMainWindow(); }
  test::ScratchFolder folder;
};

TEST_F(ScanJobTest, FormatElapsed) {
  EXPECT_EQ(formatElapsed(0), "00:00:00");
  EXPECT_EQ(formatElapsed(3661), "01:01:01");
  EXPECT_EQ(formatElapsed(360000), "100:00:00");
}

// f1, f2 at the top; A holds a1; B holds b1 and C, which holds c1.
TEST_F(ScanJobTest, WalksBreadthFirstAndQueuesEachPathOnce) {
  std::string top = folder / "top";
  makeFolder(top);
  makeFolder(top + "/A");
  makeFolder(top + "/B");
  makeFolder(top + "/B/C");
  test::writeFile(top + "/f1", "one");
  test::writeFile(top + "/f2", "two");
  test::writeFile(top + "/A/a1", "a1");
  test::writeFile(top + "/B/b1", "b1");
  test::writeFile(top + "/B/C/c1", "c1");
  // An overlapping root, and a link loop that must not hold the walk.
  ASSERT_EQ(symlink("..", (top + "/B/C/up").c_str()), 0);
  runJob({top, top + "/B", ""});

  std::vector<std::string> names;
  for (const std::string& path : queued()) names.push_back(path.substr(top.size() + 1));
  // Files within one folder come in the file system's order.
  ASSERT_EQ(names.size(), 5u);
  std::vector<std::string> first(names.begin(), names.begin() + 2);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"f1", "f2"}));
  std::vector<std::string> below(names.begin() + 2, names.end());
  EXPECT_TRUE(below == (std::vector<std::string>{"A/a1", "B/b1", "B/C/c1"}) ||
              below == (std::vector<std::string>{"B/b1", "A/a1", "B/C/c1"}))
      << below[0] << " " << below[1] << " " << below[2];
  EXPECT_EQ(currentScanJob()->scanned, 5);
  EXPECT_EQ(标签EX4->caption(), "5/5");
}

TEST_F(ScanJobTest, PathsAreWholeAndCaseSensitive) {
  std::string top = folder / "names";
  makeFolder(top);
  for (const char* name : {"A.exe", "a.exe", "a.ex", "a.exe.bak", "a"}) test::writeFile(top + "/" + name, name);
  runJob({top});
  std::vector<std::string> paths = queued();
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{top + "/A.exe", top + "/a", top + "/a.ex", top + "/a.exe",
                                             top + "/a.exe.bak"}));
  EXPECT_EQ(currentScanJob()->scanned, 5);
}

// 25 files: a full batch of 24, then a partial one; the summary counts every one.
TEST_F(ScanJobTest, BatchesEndWithTheSummaryAndTheControlsBack) {
  std::string top = folder / "many";
  makeFolder(top);
  for (int i = 0; i < 25; ++i) test::writeFile(top + "/file" + std::to_string(i), "content " + std::to_string(i));
  runJob({top});
  EXPECT_EQ(currentScanJob()->scanned, 25);
  EXPECT_EQ(currentScanJob()->handledInBatch, 1);
  std::vector<std::string> lines = test::logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("  查杀完毕, 共扫描文件：25, 发现威胁：0"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("  开始查杀文件"), std::string::npos) << lines[1];
  EXPECT_EQ(标签EX2->caption(), "查杀完毕");
  EXPECT_EQ(标签EX4->caption(), "25/25");
  EXPECT_EQ(标签EX6->caption(), "0");
  EXPECT_EQ(progressRing().value(), 100);
  EXPECT_FALSE(按钮EX3->disabled());
  EXPECT_FALSE(超级按钮EX9->disabled());
  EXPECT_FALSE(超级按钮EX10->disabled());
  EXPECT_FALSE(超级按钮EX11->disabled());
  EXPECT_TRUE(按钮EX2->disabled());
  EXPECT_TRUE(按钮EX10->disabled());
}

TEST_F(ScanJobTest, PauseHoldsTheDispatcherAndContinueFinishes) {
  std::string top = folder / "paused";
  makeFolder(top);
  for (int i = 0; i < 60; ++i) test::writeFile(top + "/f" + std::to_string(i), "x" + std::to_string(i));
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  ScanRoots = {top};
  std::shared_ptr<ScanJob> job;
  {
    // Nothing is queued while the queue lock is held here, so the pause comes
    // before the dispatcher could hand over a single file.
    std::lock_guard queue(*queueLock);
    startScanJob();
    togglePause();
    job = currentScanJob();
  }
  EXPECT_TRUE(按钮EX3->disabled());
  EXPECT_FALSE(按钮EX10->disabled());
  EXPECT_EQ(按钮EX10->caption(), "继续查杀");
  ASSERT_TRUE(test::pumpUntil([&] { return job->queuedTotal == 60 && !job->enumeratorRunning; }));
  // The statistics thread reports twice, the second time a whole second after
  // every file was queued; all that while nothing is handed over.
  for (int report = 0; report < 2 && job->scanned == 0; ++report) {
    标签EX8->setCaption("");
    EXPECT_TRUE(test::pumpUntil([&] { return !标签EX8->caption().empty() || job->scanned > 0; },
                                std::chrono::seconds(5)))
        << "the statistics thread reports every second";
  }
  ASSERT_TRUE(test::handlePostedEvents());
  EXPECT_EQ(job->scanned, 0) << "files were handed over during the pause";
  EXPECT_EQ(标签EX4->caption(), "0/60");
  EXPECT_TRUE(按钮EX3->disabled());
  togglePause();
  EXPECT_EQ(按钮EX10->caption(), "暂停查杀");
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_EQ(job->scanned, 60);
}

// A wide tree: the stop ends the walk long before it is through, and no more
// than one batch of posted files is still handled.
TEST_F(ScanJobTest, StopDuringALongWalk) {
  std::string top = folder / "long";
  makeFolder(top);
  for (int d = 0; d < 400; ++d) {
    std::string sub = top + "/d" + std::to_string(d);
    makeFolder(sub);
    for (int i = 0; i < 10; ++i) test::writeFile(sub + "/f" + std::to_string(i), "y");
  }
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  ScanRoots = {top};
  startScanJob();
  requestScanStop();
  std::shared_ptr<ScanJob> job = currentScanJob();
  ASSERT_TRUE(test::waitForJobEnd());
  ASSERT_TRUE(test::pumpUntil([&] { return !job->enumeratorRunning; }, std::chrono::seconds(5)));
  EXPECT_LT(job->queuedTotal, 4000);
  EXPECT_LE(job->scanned, 24);
  std::vector<std::string> lines = test::logLines();
  EXPECT_NE(lines[0].find("  查杀完毕, 共扫描文件：" + std::to_string(job->scanned.load())), std::string::npos);
  EXPECT_FALSE(按钮EX3->disabled());
}

// The desktop folder and the user profile's "Desktop" are one folder here: each file is handed over once.
TEST_F(ScanJobTest, QuickScansUseThisPlatformsFolders) {
  std::string home = folder / "home";
  makeFolder(home);
  makeFolder(home + "/Desktop");
  test::writeFile(home + "/Desktop/on-desktop.exe", "MZ desk");
  test::writeFile(home + "/profile.txt", "profile");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);

  scanDesktop();
  EXPECT_EQ(currentScanJob()->roots, (std::vector<std::string>{home + "/Desktop", home + "/Desktop", home + "/桌面"}));
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_EQ(queued(), (std::vector<std::string>{home + "/Desktop/on-desktop.exe"}));
  EXPECT_EQ(currentScanJob()->scanned, 1);

  scanUserProfile();
  EXPECT_EQ(currentScanJob()->roots, (std::vector<std::string>{home}));
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_EQ(currentScanJob()->scanned, 2);

  scanSystemFolder();
  EXPECT_EQ(currentScanJob()->roots, (std::vector<std::string>{"/usr"}));
  requestScanStop();
  ASSERT_TRUE(test::waitForJobEnd());
}

}  // namespace
}  // namespace korvale::app
