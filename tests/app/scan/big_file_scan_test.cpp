// The program as a process of its own scans a folder that holds one file far
// too large to read within any test (64 GiB of hole, which costs no disk) and,
// below it, small files of which some are threats. While the large file is
// read, the small ones arrive and are evaluated nested in the read, a click is
// answered and a close request ends the program. Each case runs the program
// in a child forked while this process has no other thread.
#include <poll.h>
#include <unistd.h>

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/scan/scan_job.h"
#include "app/shell/startup.h"
#include "common/texts.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/qt_sanitizer_options.h"
#include "tests/support/wait_until.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int SmallFiles = 12;
constexpr int Threats = 4;

// What the child saw while the large file was being read.
struct Report {
  bool smallFilesCounted = false;  // all small files counted while the large one was read
  bool clickAnswered = false;
  bool stillReading = false;  // the large file was not counted yet when the click was answered
  std::int64_t clickMicroseconds = 0;
  std::int64_t scanned = 0;
  std::int64_t threatsFound = 0;
  int threatRows = 0;     // rows listing one of the threat copies as "病毒文件"
  int otherRows = 0;
  int foundLines = 0;     // "发现病毒文件：" log lines
};

void countListedThreats(const std::string& folder, Report& report) {
  for (const std::vector<std::string>& row : test::resultRows()) {
    bool threat = row[0].rfind(folder + "/sub/threat", 0) == 0 && row[1] == "病毒文件";
    (threat ? report.threatRows : report.otherRows) += 1;
  }
  for (const std::string& line : test::logLines())
    report.foundLines += line.find("  发现病毒文件：" + folder + "/sub/threat") != std::string::npos;
}

// The user of the child program: once every small file is counted while the
// large one is still read, clicks "关于软件", reports, and closes the window
// when the parent says so.
void user(std::shared_ptr<app::ScanJob> job, const std::string& folder, int reports, int closeRequests) {
  Report report;
  report.smallFilesCounted = test::waitUntil([&] { return job->scanned >= SmallFiles; }, 60s);
  if (report.smallFilesCounted) {
    auto* about = qobject_cast<QAbstractButton*>(超级按钮EX4->widget());
    Clock::time_point clicked = Clock::now();
    QMetaObject::invokeMethod(about, [about] { about->click(); }, Qt::QueuedConnection);
    // The page starts to slide in at once: it is placed at the top first.
    report.clickAnswered = test::waitUntil([] { return pageBox(Page::关于软件)->top() == 160; }, 60s);
    report.clickMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - clicked).count();
    report.stillReading = job->scanned == SmallFiles && job->dispatcherRunning;
    // The close comes once the page has slid in, while the file is still read.
    report.clickAnswered = report.clickAnswered &&
                           test::waitUntil([] { return pageBox(Page::关于软件)->left() == 176; }, 60s) &&
                           job->scanned == SmallFiles;
    report.scanned = job->scanned;
    report.threatsFound = job->threatsFound;
    countListedThreats(folder, report);
  }
  if (write(reports, &report, sizeof report) != sizeof report) return;
  char byte = 0;
  if (read(closeRequests, &byte, 1) == 1) 窗口EX1->close();
}

// The program in the child: start-up, the sample learned as malicious, a scan
// of `folder` with only the learning engine on, the message loop until the
// window closes, the end of the run. Answers the program's exit code.
int runProgram(const std::string& folder, const std::string& sample, int reports, int closeRequests) {
  if (!startProgram()) return 10;
  if (call学习引擎(sample, LearnMalicious, 0) <= 0) return 11;
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(false);
  ScanRoots = {folder};
  app::startScanJob();
  std::thread thread(user, app::currentScanJob(), folder, reports, closeRequests);
  int code = platform::ui::runMessageLoop();
  thread.join();
  return finishProgram(code);
}

std::optional<Report> readReport(int reports, std::chrono::milliseconds limit) {
  pollfd wait{reports, POLLIN, 0};
  Report report;
  if (poll(&wait, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
  if (read(reports, &report, sizeof report) != sizeof report) return std::nullopt;
  return report;
}

TEST(BigFileScan, TheWindowAnswersAndClosesWhileTheFileIsReadAndTheSmallFilesNestedMeanwhileAreCountedOnce) {
  test::ScratchFolder samples, folder;
  const test::SpreadSample threat = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 17);
  const std::string sample = threat.sample.writeTo(samples, "sample.exe");
  // Breadth-first: the large file, alone at the top, is read first, and the
  // small files below it arrive while it is read.
  test::writeFile(folder / "large.img", "");
  std::filesystem::resize_file(folder / "large.img", std::uintmax_t{64} << 30);
  std::filesystem::create_directory(folder / "sub");
  for (int i = 0; i < SmallFiles; ++i) {
    if (i < Threats) test::writeFile(folder / ("sub/threat" + std::to_string(i) + ".exe"), threat.sample.bytes());
    else test::writeFile(folder / ("sub/clean" + std::to_string(i)), "clean " + std::to_string(i));
  }

  int reports[2], close[2];
  ASSERT_EQ(pipe(reports), 0);
  ASSERT_EQ(pipe(close), 0);
  pid_t pid = fork();
  if (pid == 0) {
    ::close(reports[0]);
    ::close(close[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (platform::programFolder() + "/appdata").c_str(), 1);
    platform::ui::testing::answerPrompts(true);
    std::_Exit(runProgram(folder.path(), sample, reports[1], close[0]));
  }
  ASSERT_GT(pid, 0);
  ::close(reports[1]);
  ::close(close[0]);
  std::optional<Report> report = readReport(reports[0], 120s);
  Clock::time_point closed = Clock::now();
  EXPECT_EQ(write(close[1], "c", 1), 1);
  std::optional<int> status = test::waitForChild(pid, 60s);
  Clock::duration took = Clock::now() - closed;
  ::close(reports[0]);
  ::close(close[1]);

  ASSERT_TRUE(report) << "the child reported nothing within two minutes";
  ASSERT_TRUE(report->smallFilesCounted) << "the small files were not evaluated while the large file was read";
  ASSERT_TRUE(report->clickAnswered) << "the click was not answered within a minute";
  EXPECT_TRUE(report->stillReading) << "the click was answered only after the large file was read";
  // Generous for a busy machine; the figure itself goes to the test's output.
  EXPECT_LE(report->clickMicroseconds, 2'000'000);
  RecordProperty("click_answered_us", std::to_string(report->clickMicroseconds));
  EXPECT_EQ(report->scanned, SmallFiles);
  EXPECT_EQ(report->threatsFound, Threats);
  EXPECT_EQ(report->threatRows, Threats);
  EXPECT_EQ(report->otherRows, 0);
  EXPECT_EQ(report->foundLines, Threats);
  ASSERT_TRUE(status) << "the program did not end within a minute of the close";
  EXPECT_EQ(*status, 0);
  // Reading 64 GiB takes minutes.
  EXPECT_LE(took, 3s);
  RecordProperty("close_took_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  std::printf("click answered after %.1f ms; the program ended %.1f ms after the close request\n",
              report->clickMicroseconds / 1000.0, std::chrono::duration<double, std::milli>(took).count());
}

}  // namespace
}  // namespace korvale
