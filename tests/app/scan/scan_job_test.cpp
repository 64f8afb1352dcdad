#include "app/scan/scan_job.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/scan/scan_commands.h"
#include "app/scan/scan_page.h"
#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/bytes_read.h"
#include "tests/support/deep_tree.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// What a job's walk of `roots` queues, in order: the queue gives each path up
// once it is handed over, so the walk runs here on a job of its own.
std::vector<std::string> queued(const std::vector<std::string>& roots) {
  auto job = std::make_shared<ScanJob>();
  job->roots = roots;
  enumerateFiles(job);
  std::vector<std::string> paths;
  std::lock_guard lock(*queueLock);
  while (!job->queue.empty()) paths.push_back(job->queue.take());
  EXPECT_EQ(job->queuedTotal, static_cast<std::int64_t>(paths.size()));
  return paths;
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
  for (const std::string& path : queued({top, top + "/B", ""})) names.push_back(path.substr(top.size() + 1));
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
  std::vector<std::string> paths = queued({top});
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
  std::shared_ptr<ScanJob> job = test::startPausedJob();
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

// A file handed over just before the pause arrives while the job is paused
// (in the real program, nested in a read that the pause holds): nothing of it
// is read until "继续查杀".
TEST_F(ScanJobTest, AFileThatArrivesDuringAPauseIsReadOnlyOnceTheJobGoesOn) {
  std::string top = folder / "one";
  makeFolder(top);
  test::writeFile(top + "/first", "first");
  const std::string late = folder / "late.img";
  test::writeFile(late, "");
  std::filesystem::resize_file(late, 8 << 20);
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  ScanRoots = {top};
  std::shared_ptr<ScanJob> job = test::startPausedJob();
  const std::int64_t before = test::bytesRead();
  // The file's handler holds this thread while the job is paused, so what it
  // read meanwhile is looked at from a timer there, two ticks of the
  // statistics thread after the file was handed over; then the job goes on.
  std::int64_t readWhilePaused = -1, scannedWhilePaused = -1;
  std::string elapsed = 标签EX8->caption();
  int ticks = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (标签EX8->caption() != elapsed) {
      elapsed = 标签EX8->caption();
      ++ticks;
    }
    if (ticks < 2) return;
    watch.stop();
    readWhilePaused = test::bytesRead() - before;
    scannedWhilePaused = job->scanned;
    togglePause();
  });
  watch.start(10);
  标签1->postFeedback(late);
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_GE(readWhilePaused, 0) << "the job ended before it went on";
  EXPECT_LT(readWhilePaused, 1 << 19) << "bytes read while paused";
  EXPECT_EQ(scannedWhilePaused, 0);
  EXPECT_EQ(job->scanned, 2);
  EXPECT_GE(test::bytesRead() - before, 8 << 20);
}

// A wide tree: the stop ends the walk long before it is through, and no more
// than the one file it was queuing is handed over. The stop comes while this
// thread holds the queue lock, so the walk cannot queue a second file before
// it, however fast the walk or slow this thread; and the top folder's own
// files come before any test of the stop between two folders, so only the
// test at each file can end the walk there.
TEST_F(ScanJobTest, StopDuringALongWalk) {
  std::string top = folder / "long";
  makeFolder(top);
  for (int i = 0; i < 10; ++i) test::writeFile(top + "/f" + std::to_string(i), "y");
  for (int d = 0; d < 400; ++d) {
    std::string sub = top + "/d" + std::to_string(d);
    makeFolder(sub);
    for (int i = 0; i < 10; ++i) test::writeFile(sub + "/f" + std::to_string(i), "y");
  }
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  ScanRoots = {top};
  {
    std::lock_guard queue(*queueLock);
    startScanJob();
    requestScanStop();
  }
  std::shared_ptr<ScanJob> job = currentScanJob();
  ASSERT_TRUE(test::waitForJobEnd());
  ASSERT_TRUE(test::pumpUntil([&] { return !job->enumeratorRunning; }, std::chrono::seconds(5)));
  EXPECT_LE(job->queuedTotal, 1);
  EXPECT_LE(job->scanned, 1);
  std::vector<std::string> lines = test::logLines();
  EXPECT_NE(lines[0].find("  查杀完毕, 共扫描文件：" + std::to_string(job->scanned.load())), std::string::npos);
  EXPECT_FALSE(按钮EX3->disabled());
}

// 30 levels of 200-byte names: files from the top to some 6,000 bytes down,
// each a copy of a sample that the learning engine has learned as malicious.
// Each reaches both engines (an unreadable file would be skipped before the
// learning engine) and is listed with its own path.
TEST_F(ScanJobTest, FilesBeyondThePathLimitAreScannedByTheEngines) {
  const std::vector<int> everySlot = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::string sample = test::spreadSample(everySlot, 61).sample.writeTo(folder, "sample.exe");
  ASSERT_GT(call学习引擎(sample, LearnMalicious, 0), 0);
  const std::string top = folder / "deep";
  makeFolder(top);
  const std::string content = test::readFile(sample);
  test::DeepTree tree(top, 30, 200, [&](int) { return content; });
  ASSERT_GT(tree.files().back().size(), 6000u);

  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  ScanRoots = {top};
  startScanJob();
  ASSERT_TRUE(test::waitForJobEnd());
  EXPECT_EQ(currentScanJob()->scanned, 31);
  std::set<std::string> listed;
  for (const std::vector<std::string>& row : test::resultRows()) {
    listed.insert(row[0]);
    EXPECT_EQ(row[1], "病毒文件");
  }
  std::string missing;
  for (std::size_t level = 0; level < tree.files().size(); ++level) {
    if (!listed.count(tree.files()[level])) missing += " " + std::to_string(level);
  }
  EXPECT_EQ(missing, "") << "levels not listed";
  EXPECT_EQ(listed.size(), tree.files().size());
  选择框EX2->setChecked(false);
  call学习引擎(sample, UnlearnFile, 1);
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
  EXPECT_EQ(queued(currentScanJob()->roots), (std::vector<std::string>{home + "/Desktop/on-desktop.exe"}));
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
