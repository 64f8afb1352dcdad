// The program as a process of its own scans a folder that holds one file far
// too large to read within any test (64 GiB of hole, which costs no disk) and,
// below it, small files of which some are threats. While the large file is
// read, the small ones arrive and are evaluated nested in the read, a click is
// answered and a close request ends the program. "停止查杀" and "暂停查杀"
// clicked while a large file is read are judged by what the process reads
// (/proc/self/io). Each case runs the program in a child forked while this
// process has no other thread; the child's user reports through a pipe and
// closes the window when the parent says so.
#include <poll.h>
#include <unistd.h>

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "tests/support/bytes_read.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/qt_sanitizer_options.h"
#include "tests/support/wait_until.h"

namespace korvale {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t GiB = MiB << 10;

// A sparse file: holes cost no disk, and reading them costs what reading any
// file from memory costs. One that begins with "MZ" is read by the learning
// engine too, to its end, as no probe byte occurs in it.
void writeHole(const std::string& path, std::int64_t size, bool mz) {
  test::writeFile(path, mz ? "MZ" : "");
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

// The program in the child: start-up, the scan of `folder` with only the
// learning engine on, `user` on a thread of its own, the message loop until
// the window closes, the end of the run. Answers the program's exit code.
int runProgram(const std::string& folder, const std::function<bool()>& prepare,
               const std::function<void(std::shared_ptr<app::ScanJob>)>& user) {
  if (!startProgram()) return 10;
  if (!prepare()) return 11;
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(false);
  ScanRoots = {folder};
  app::startScanJob();
  std::thread thread(user, app::currentScanJob());
  int code = platform::ui::runMessageLoop();
  thread.join();
  return finishProgram(code);
}

// The user's end of the pipes: the report, then the close when the parent asks for it.
template <typename Report>
void reportAndClose(const Report& report, int reports, int closeRequests) {
  if (write(reports, &report, sizeof report) != sizeof report) return;
  char byte = 0;
  if (read(closeRequests, &byte, 1) == 1) 窗口EX1->close();
}

template <typename Report>
struct ChildRun {
  std::optional<Report> report;  // none when the child reported nothing in time
  std::optional<int> status;     // none when it did not end within a minute of the close request
  Clock::duration closeTook{};   // from the close request to the child's end
};

// Forks the program (runProgram with the user `user` made for the pipes) and
// waits up to `reportLimit` for its report; then asks it to close.
template <typename Report>
ChildRun<Report> runChild(const std::string& folder, const std::function<bool()>& prepare,
                          const std::function<void(std::shared_ptr<app::ScanJob>, int, int)>& user,
                          std::chrono::milliseconds reportLimit) {
  ChildRun<Report> run;
  int reports[2], close[2];
  if (pipe(reports) != 0 || pipe(close) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    ::close(reports[0]);
    ::close(close[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (platform::programFolder() + "/appdata").c_str(), 1);
    platform::ui::testing::answerPrompts(true);
    std::_Exit(runProgram(folder, prepare, [&](std::shared_ptr<app::ScanJob> job) {
      user(std::move(job), reports[1], close[0]);
    }));
  }
  ::close(reports[1]);
  ::close(close[0]);
  if (pid > 0) {
    pollfd wait{reports[0], POLLIN, 0};
    Report report;
    if (poll(&wait, 1, static_cast<int>(reportLimit.count())) == 1 &&
        read(reports[0], &report, sizeof report) == sizeof report)
      run.report = report;
    Clock::time_point closed = Clock::now();
    // A child that cannot be asked is ended at once, and counts as not ended.
    const bool asked = write(close[1], "c", 1) == 1;
    run.status = test::waitForChild(pid, asked ? 60s : 0s);
    run.closeTook = Clock::now() - closed;
  }
  ::close(reports[0]);
  ::close(close[1]);
  return run;
}

constexpr int SmallFiles = 12;
constexpr int Threats = 4;

// What the child saw while the large file was being read.
struct NestedReport {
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

void countListedThreats(const std::string& folder, NestedReport& report) {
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
void clickAboutWhileReading(std::shared_ptr<app::ScanJob> job, const std::string& folder, int reports,
                            int closeRequests) {
  NestedReport report;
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
  reportAndClose(report, reports, closeRequests);
}

TEST(BigFileScan, TheWindowAnswersAndClosesWhileTheFileIsReadAndTheSmallFilesNestedMeanwhileAreCountedOnce) {
  test::ScratchFolder samples, folder;
  const test::SpreadSample threat = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 17);
  const std::string sample = threat.sample.writeTo(samples, "sample.exe");
  // Breadth-first: the large file, alone at the top, is read first, and the
  // small files below it arrive while it is read.
  writeHole(folder / "large.img", 64 * GiB, false);
  std::filesystem::create_directory(folder / "sub");
  for (int i = 0; i < SmallFiles; ++i) {
    if (i < Threats) test::writeFile(folder / ("sub/threat" + std::to_string(i) + ".exe"), threat.sample.bytes());
    else test::writeFile(folder / ("sub/clean" + std::to_string(i)), "clean " + std::to_string(i));
  }

  ChildRun<NestedReport> run = runChild<NestedReport>(
      folder.path(), [&] { return call学习引擎(sample, LearnMalicious, 0) > 0; },
      [&](std::shared_ptr<app::ScanJob> job, int reports, int closeRequests) {
        clickAboutWhileReading(std::move(job), folder.path(), reports, closeRequests);
      },
      120s);

  ASSERT_TRUE(run.report) << "the child reported nothing within two minutes";
  const NestedReport& report = *run.report;
  ASSERT_TRUE(report.smallFilesCounted) << "the small files were not evaluated while the large file was read";
  ASSERT_TRUE(report.clickAnswered) << "the click was not answered within a minute";
  EXPECT_TRUE(report.stillReading) << "the click was answered only after the large file was read";
  // Generous for a busy machine; the figure itself goes to the test's output.
  EXPECT_LE(report.clickMicroseconds, 2'000'000);
  RecordProperty("click_answered_us", std::to_string(report.clickMicroseconds));
  EXPECT_EQ(report.scanned, SmallFiles);
  EXPECT_EQ(report.threatsFound, Threats);
  EXPECT_EQ(report.threatRows, Threats);
  EXPECT_EQ(report.otherRows, 0);
  EXPECT_EQ(report.foundLines, Threats);
  ASSERT_TRUE(run.status) << "the program did not end within a minute of the close";
  EXPECT_EQ(*run.status, 0);
  // Reading 64 GiB takes minutes.
  EXPECT_LE(run.closeTook, 3s);
  auto closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(run.closeTook).count();
  RecordProperty("close_took_ms", std::to_string(closeMs));
  std::printf("click answered after %.1f ms; the program ended %lld ms after the close request\n",
              report.clickMicroseconds / 1000.0, static_cast<long long>(closeMs));
}

// --- "停止查杀" and "暂停查杀" while a large file is read

// What the user does once the large file's read is under way.
enum class Flow {
  Stop,           // "停止查杀"
  PauseContinue,  // "暂停查杀"; "继续查杀" and on to the job's end
  PauseStop,      // "暂停查杀"; "停止查杀" and a learning call in one handler
  PauseClose,     // "暂停查杀"; the window closes
};

struct HoldCase {
  const char* name;
  Flow flow;
  std::int64_t size;  // of the large file
  bool mz;            // read by the learning engine after the hash engine
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

// A file far too large to read within any test, or one read to its end
// within seconds, for a flow that goes on to the job's end.
const HoldCase HoldCases[] = {
    {"StopWhileHashing", Flow::Stop, 4096 * GiB, false},
    {"PauseContinueWhileHashing", Flow::PauseContinue, 2 * GiB, false},
    {"PauseStopWhileHashing", Flow::PauseStop, 4096 * GiB, false},
    {"PauseCloseWhileHashing", Flow::PauseClose, 4096 * GiB, false},
    {"StopWhileScoring", Flow::Stop, 1 * GiB, true},
    {"PauseContinueWhileScoring", Flow::PauseContinue, 1 * GiB, true},
};

constexpr int HoldSmallFiles = 3;
// What the read has reached when the user clicks, beyond the hash of an "MZ"
// file: far more than a restart of the read from the file's start could hide.
constexpr std::int64_t ReadBeforeClick = 256 * MiB;
// Less than a piece: the process reads nothing of a file meanwhile.
constexpr std::int64_t Quiet = MiB / 2;
constexpr int TicksToHold = 30;

struct HoldReport {
  bool reading = false;         // the read went past ReadBeforeClick
  bool labelNamedFile = false;  // "当前查杀" named the large file meanwhile
  bool pauseHandled = false;    // the window took the pause click
  int ticksToHold = 0;          // statistics ticks from the pause to the first one without reading; 0: never
  std::int64_t readWhilePaused = -1;  // over three ticks
  bool wentOn = false;                // after "继续查杀" the read went on
  std::int32_t learned = 0;           // the learning call's result
  bool ended = false;                 // the job's summary came
  std::int64_t readSinceClick = -1;   // from the click that ended the job (the stop) to its end
  std::int64_t readInJob = -1;        // from the job's start to its end
  bool openAtEnd = true;              // the large file was still open
  bool pauseCaptionBack = false;      // the pause button read "暂停查杀" again
  std::int64_t scanned = -1;
  std::int64_t cutShort = -1;
  int rows = -1;
  char summary[400] = {};
};

bool isOpen(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// Ticks until one passes without reading; 0 when none does.
int ticksUntilQuiet() {
  for (int tick = 1; tick <= TicksToHold; ++tick) {
    std::int64_t before = test::bytesRead();
    if (!test::nextStatisticsTick()) return 0;
    if (test::bytesRead() - before < Quiet) return tick;
  }
  return 0;
}

bool jobEnded() {
  return test::waitUntil([] { return !按钮EX3->disabled() && 按钮EX2->disabled(); }, 120s);
}

struct HoldFiles {
  std::string large, learnable;
};

// The user of the child program for one flow.
HoldReport holdFlow(app::ScanJob& job, const HoldCase& c, const HoldFiles& files) {
  HoldReport report;
  const std::int64_t start = test::bytesRead();
  const std::int64_t clickAt = ReadBeforeClick + (c.mz ? c.size : 0);
  report.reading = test::waitUntil([&] { return test::bytesRead() - start >= clickAt; }, 120s);
  if (!report.reading) return report;
  report.labelNamedFile = test::waitUntil([&] { return 标签EX2->caption() == files.large; }, 10s);
  std::int64_t clicked = test::bytesRead();
  if (c.flow == Flow::Stop) {
    test::clickLater(按钮EX2);
  } else {
    test::clickLater(按钮EX10);
    // Quiet ticks count only once the click is handled: a tick in which a busy
    // machine let the window's thread read nothing says nothing of the pause.
    report.pauseHandled = test::waitUntil([] { return 按钮EX10->caption() == "继续查杀"; }, 60s);
    if (!report.pauseHandled) return report;
    report.ticksToHold = ticksUntilQuiet();
    if (report.ticksToHold == 0) return report;
    if (c.flow == Flow::PauseContinue) {
      std::int64_t before = test::bytesRead();
      for (int tick = 0; tick < 3; ++tick) test::nextStatisticsTick();
      report.readWhilePaused = test::bytesRead() - before;
      test::clickLater(按钮EX10);
      report.wentOn = test::waitUntil([&] { return test::bytesRead() - before >= ReadBeforeClick; }, 60s);
    } else if (c.flow == Flow::PauseStop) {
      // One handler stops the job and then learns a file: learning is no read
      // of the scan's, so the stop does not cut it.
      auto learned = std::make_shared<std::atomic<std::int32_t>>(0);
      auto* stop = qobject_cast<QAbstractButton*>(按钮EX2->widget());
      clicked = test::bytesRead();
      QMetaObject::invokeMethod(
          stop,
          [stop, learned, path = files.learnable] {
            stop->click();
            *learned = call学习引擎(path, LearnClean, 0);
          },
          Qt::QueuedConnection);
      test::waitUntil([&] { return *learned != 0; }, 60s);
      report.learned = *learned;
    } else {
      return report;  // the parent closes the window while the read holds
    }
  }
  report.ended = jobEnded();
  report.readSinceClick = test::bytesRead() - clicked;
  report.readInJob = test::bytesRead() - start;
  report.openAtEnd = isOpen(files.large);
  report.pauseCaptionBack = 按钮EX10->caption() == "暂停查杀";
  report.scanned = job.scanned;
  report.cutShort = job.cutShort;
  report.rows = static_cast<int>(test::resultRows().size());
  std::vector<std::string> lines = test::logLines();
  if (!lines.empty()) std::snprintf(report.summary, sizeof report.summary, "%s", lines.front().c_str());
  return report;
}

// 12 MiB whose slots each find their probe, the last one 11 MiB in: a learn
// that reads it whole learns 12 windows.
test::Sample learnableSample() {
  test::Sample sample(12 * MiB, 7);
  for (int slot = 1; slot <= 12; ++slot) sample.probe(slot, 13 + MiB * test::Multiplier[slot - 1] + 100);
  return sample;
}

class BigFileHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(BigFileHold, TheButtonsActOnTheRunningRead) {
  const HoldCase& c = GetParam();
  test::ScratchFolder folder, others;
  HoldFiles files;
  files.large = std::filesystem::canonical(folder.path()).string() + "/large.img";
  writeHole(files.large, c.size, c.mz);
  std::filesystem::create_directory(folder / "sub");
  for (int i = 0; i < HoldSmallFiles; ++i) test::writeFile(folder / ("sub/small" + std::to_string(i)), "s" + std::to_string(i));
  files.learnable = learnableSample().writeTo(others, "learnable.exe");

  ChildRun<HoldReport> run = runChild<HoldReport>(
      files.large.substr(0, files.large.rfind('/')), [] { return true; },
      [&](std::shared_ptr<app::ScanJob> job, int reports, int closeRequests) {
        reportAndClose(holdFlow(*job, c, files), reports, closeRequests);
      },
      240s);

  ASSERT_TRUE(run.report) << "the child reported nothing within four minutes";
  const HoldReport& report = *run.report;
  ASSERT_TRUE(report.reading) << "the large file's read never got under way";
  EXPECT_TRUE(report.labelNamedFile) << "\"当前查杀\" did not name the file being read";
  if (c.flow != Flow::Stop) {
    ASSERT_TRUE(report.pauseHandled) << "the pause click was not handled within a minute";
    ASSERT_NE(report.ticksToHold, 0) << "the read went on through " << TicksToHold << " seconds of pause";
    RecordProperty("ticks_to_hold", report.ticksToHold);
  }
  if (c.flow == Flow::PauseContinue) {
    EXPECT_LT(report.readWhilePaused, Quiet) << "bytes read over three seconds of pause";
    EXPECT_TRUE(report.wentOn) << "after \"继续查杀\" the reading did not go on";
    // The file read once (by each engine): the held read went on from where it held.
    const std::int64_t whole = (c.mz ? 2 : 1) * c.size;
    EXPECT_GE(report.readInJob, whole);
    EXPECT_LT(report.readInJob, whole + ReadBeforeClick / 2) << "the held read started again";
  }
  if (c.flow == Flow::PauseClose) {
    ASSERT_TRUE(run.status) << "the program did not end within a minute of the close";
    EXPECT_EQ(*run.status, 0);
    EXPECT_LE(run.closeTook, 10s);
    return;
  }
  ASSERT_TRUE(report.ended) << "the job did not end within two minutes";
  EXPECT_FALSE(report.openAtEnd);
  EXPECT_TRUE(report.pauseCaptionBack) << "the next job would start with \"继续查杀\"";
  const std::string summary = report.summary;
  if (c.flow == Flow::PauseContinue) {
    EXPECT_EQ(report.cutShort, 0);
    EXPECT_EQ(report.scanned, HoldSmallFiles + 1);
    EXPECT_NE(summary.find("共扫描文件：" + std::to_string(HoldSmallFiles + 1) + ", 发现威胁：0"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("停止时"), std::string::npos) << summary;
  } else {
    // The cut file is not counted as scanned, and the summary says so.
    EXPECT_LT(report.readSinceClick, (c.flow == Flow::PauseStop ? 12 * MiB : 0) + 64 * MiB);
    EXPECT_EQ(report.cutShort, 1);
    EXPECT_EQ(report.scanned, HoldSmallFiles);
    EXPECT_EQ(report.rows, 0);
    EXPECT_NE(summary.find("共扫描文件：" + std::to_string(HoldSmallFiles) +
                           ", 发现威胁：0, 停止时未查完的文件：1 (不计入扫描文件)"),
              std::string::npos)
        << summary;
  }
  if (c.flow == Flow::PauseStop) {
    EXPECT_EQ(report.learned, 12) << "the stop cut a learning call's read";
  }
  ASSERT_TRUE(run.status);
  EXPECT_EQ(*run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Flows, BigFileHold, ::testing::ValuesIn(HoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvale
