// Closing the main window while a scan runs: the job's threads end before the
// locks and the controls go, also when the dispatcher is paused or waits for
// its batch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/startup.h"
#include "tests/app/scan/scan_window.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

TEST(CloseDuringScan, TheThreadsEndBeforeTheLocksGo) {
  test::ScratchFolder folder;
  for (int d = 0; d < 20; ++d) {
    std::string sub = folder / ("d" + std::to_string(d));
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    for (int i = 0; i < 100; ++i) test::writeFile(sub + "/f" + std::to_string(i), "z" + std::to_string(i));
  }
  ASSERT_TRUE(startProgram());
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  ScanRoots = {folder.path()};
  // Paused before a file is handed over: a file handled during the pause would
  // hold this thread in its handler, inside the waits below, until the job goes on.
  std::shared_ptr<ScanJob> job = test::startPausedJob();
  ASSERT_TRUE(test::pumpUntil([&] { return job->queuedTotal > 0; }));
  std::int64_t scannedAtClose = 0;
  {
    // A threat's pause: the verdict holds the counters lock while it
    // dispatches messages. The statistics thread keeps ticking meanwhile.
    std::shared_ptr<std::recursive_mutex> counters = countersLock;
    std::lock_guard threatPause(*counters);
    标签EX8->setCaption("");
    EXPECT_TRUE(test::pumpUntil([] { return !标签EX8->caption().empty(); }, std::chrono::seconds(5)));
    // The window closes inside that pause; the lock goes only after the pause ends.
    窗口EX1->close();
    scannedAtClose = job->scanned;
    EXPECT_FALSE(job->dispatcherRunning);
    EXPECT_FALSE(job->enumeratorRunning);
    EXPECT_EQ(countersLock, nullptr);
  }
  // A file the dispatcher posted just before it ended arrives after the close.
  标签1->postFeedback(folder / "d0/f0");
  ASSERT_TRUE(test::handlePostedEvents()) << "the posted file never arrived";
  EXPECT_EQ(job->scanned, scannedAtClose);
  EXPECT_EQ(finishProgram(0), 0);
}

}  // namespace
}  // namespace korvale::app
