// A scan with "使用云查杀引擎" on against a cloud service on 127.0.0.1 that is
// slow or silent: the window keeps painting and answering while the lookups
// wait, and "停止查杀" ends them.
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/scan/scan_job.h"
#include "app/scan/scan_page.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/cloud/cloud_service.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait_until.h"

namespace korvale::app {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Notes the moments a widget is painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintWatch() override { widget_->removeEventFilter(this); }
  std::vector<Clock::time_point> paints;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints.push_back(Clock::now());
    return false;
  }

 private:
  QWidget* widget_;
};

// The longest time in [from, to] without a paint.
Clock::duration longestWithoutPaint(const PaintWatch& watch, Clock::time_point from, Clock::time_point to) {
  Clock::time_point last = from;
  Clock::duration longest{};
  for (Clock::time_point paint : watch.paints) {
    if (paint < from || paint > to) continue;
    longest = std::max(longest, paint - last);
    last = paint;
  }
  return std::max(longest, to - last);
}

// What the user saw of a stop: the requests that reached the service after
// it, and how long the job ran on.
struct StopReport {
  bool asked = false;         // a lookup reached the service
  bool pauseHandled = true;   // the window took the pause click (when there was one)
  bool pausedQuietly = true;  // no request while paused, over two ticks
  bool ended = false;
  std::size_t requestsAfterStop = 0;
  Clock::duration stopToEnd{};
};

class SlowCloud : public ::testing::Test {
 protected:
  SlowCloud() {
    // The cloud library reads the host once, when the program first looks a file up.
    setenv("KORVALE_CLOUD_HOST", service().address().c_str(), 1);
    test::openMainWindow();
    选择框EX1->setChecked(true);
    选择框EX2->setChecked(false);
  }

  static test::HttpServer& service() {
    static test::HttpServer server;
    return server;
  }

  // Files of distinct content, so each is looked up.
  void addFiles(int count) {
    for (int i = 0; i < count; ++i) test::writeFile(folder / ("f" + std::to_string(i)), "content " + std::to_string(i));
  }

  // "停止查杀" clicked while a lookup waits for the service, with a pause
  // clicked first when `pauseFirst`, and two ticks of the job's statistics
  // watched once it is taken; the user's clicks come from a thread of their
  // own, as they reach the window while its lookup waits.
  StopReport stopWhileALookupWaits(bool pauseFirst) {
    StopReport report;
    std::thread user([&] {
      report.asked = test::waitUntil([] { return !service().requests().empty(); }, 30s);
      if (!report.asked) return;
      if (pauseFirst) {
        test::clickLater(按钮EX10);
        report.pauseHandled = test::waitUntil([] { return 按钮EX10->caption() == "继续查杀"; }, 30s);
        if (!report.pauseHandled) return;
        std::size_t atPause = service().requests().size();
        report.pausedQuietly = test::nextStatisticsTick() && test::nextStatisticsTick() &&
                               service().requests().size() == atPause;
      }
      std::size_t atStop = service().requests().size();
      Clock::time_point stopped = Clock::now();
      test::clickLater(按钮EX2);
      report.ended = test::waitUntil([] { return !按钮EX3->disabled() && 按钮EX2->disabled(); }, 240s);
      report.stopToEnd = Clock::now() - stopped;
      report.requestsAfterStop = service().requests().size() - atStop;
    });
    test::waitForJobEnd(250s);
    user.join();
    return report;
  }

  test::ScratchFolder folder;
};

// The labels change once a second, the progress label only at the first tick
// after a file's lookup has ended: two ticks may pass without a change, and a
// busy machine stretches them. A window that the lookups hold goes unpainted
// while they run inside each other, some nine seconds for ten files.
TEST_F(SlowCloud, TheLabelsAndTheRingArePaintedAtLeastEveryFourSecondsWhenEachLookupTakesOne) {
  service().replyInPieces(
      [](std::size_t index) -> std::optional<std::string> {
        if (index > 0) return std::nullopt;
        return test::HttpServer::okReply(test::cloudReply(test::levelElement("0")));
      },
      1s);
  addFiles(10);
  std::map<std::string, std::unique_ptr<PaintWatch>> watches;
  watches["标签EX4 (progress)"] = std::make_unique<PaintWatch>(标签EX4->widget());
  watches["标签EX8 (elapsed time)"] = std::make_unique<PaintWatch>(标签EX8->widget());
  watches["the ring"] = std::make_unique<PaintWatch>(progressRing().element()->widget());
  ScanRoots = {folder.path()};
  Clock::time_point start = Clock::now();
  startScanJob();
  ASSERT_TRUE(test::waitForJobEnd(120s)) << "the scan did not end";
  Clock::time_point end = Clock::now();
  EXPECT_EQ(currentScanJob()->scanned, 10);
  // The labels change once a second; the first change comes a second after the start.
  EXPECT_GE(end - start, 3s) << "too short a scan to show anything";
  for (const auto& [name, watch] : watches)
    EXPECT_LE(longestWithoutPaint(*watch, start + 1s, end), 4s) << name;
}

// A click waits for the whole 18 s of the lookup when the wait holds the
// window; a sound one is handled in some 50 ms, and a machine busy with other
// builds stretches that to a few tenths of a second at worst.
TEST_F(SlowCloud, AClickIsHandledWithinTwoSecondsWhileTheServiceIsSilent) {
  service().neverAnswer();
  addFiles(1);
  service().clearRequests();
  ScanRoots = {folder.path()};
  startScanJob();
  // The user's click on "关于软件" comes while the lookup waits for the silent service.
  std::atomic<bool> asked{false}, handled{false};
  Clock::duration took{};
  std::thread user([&] {
    asked = test::waitUntil([] { return !service().requests().empty(); }, 30s);
    if (!asked) return;
    Clock::time_point clicked = Clock::now();
    test::clickLater(超级按钮EX4);
    // The page starts to slide in at once: it is placed at the top first.
    handled = test::waitUntil([] { return pageBox(Page::关于软件)->top() == 160; }, 30s);
    took = Clock::now() - clicked;
    service().closeWithoutAnswer();  // the lookup ends, and so does the scan
  });
  bool ended = test::waitForJobEnd(120s);
  user.join();
  ASSERT_TRUE(asked) << "the lookup never reached the service";
  ASSERT_TRUE(handled) << "the click was never handled";
  EXPECT_LE(took, 2s);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(test::pumpUntil([] { return pageBox(Page::关于软件)->left() == 176; }, 10s));
}

// A stopped scan still looks up every file handed over, one lookup after
// another, and each waiting file gets its verdict: minutes later when each
// waits for the silent service's 18 s. A sound stop ends the waiting lookup
// within the second, and the job with it: a busy machine stretches that to a
// few tenths of a second at worst.
TEST_F(SlowCloud, AStopEndsTheWaitingLookupAtOnceAndNoLookupStartsAfterIt) {
  const struct {
    const char* name;
    bool pauseFirst;
    std::optional<std::chrono::milliseconds> answerAfter;  // none: the service never answers
  } cases[] = {
      {"stopped while a lookup waits", false, std::nullopt},
      {"stopped while a lookup waits for an answer that comes after 5 s", false, 5s},
      {"stopped while paused", true, std::nullopt},
  };
  for (const auto& c : cases) {
    test::ScratchFolder files;
    for (int i = 0; i < 6; ++i) test::writeFile(files / ("f" + std::to_string(i)), c.name + std::to_string(i));
    if (c.answerAfter)
      service().replyInPieces(
          [](std::size_t index) -> std::optional<std::string> {
            if (index > 0) return std::nullopt;
            return test::HttpServer::okReply(test::cloudReply(test::levelElement("0")));
          },
          *c.answerAfter);
    else
      service().neverAnswer();
    service().clearRequests();
    ScanRoots = {files.path()};
    startScanJob();
    StopReport report = stopWhileALookupWaits(c.pauseFirst);
    service().closeWithoutAnswer();  // a job that went on past the test's bounds may end
    ASSERT_TRUE(report.asked) << c.name << ": the scan never reached the service";
    ASSERT_TRUE(report.pauseHandled) << c.name << ": the pause click was not handled";
    ASSERT_TRUE(test::waitForJobEnd(250s)) << c.name;
    EXPECT_TRUE(report.pausedQuietly) << c.name << ": a lookup began while the scan was paused";
    EXPECT_TRUE(report.ended) << c.name << ": the job did not end within four minutes of the stop";
    EXPECT_EQ(report.requestsAfterStop, 0u) << c.name;
    EXPECT_LE(report.stopToEnd, 4s) << c.name;
    RecordProperty(std::string(c.name) + ": ms from stop to end",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(report.stopToEnd).count()));
    // The files the stop left without a verdict are counted as cut reads are.
    const ScanJob& job = *currentScanJob();
    EXPECT_EQ(job.scanned, 0) << c.name;
    EXPECT_GE(job.cutShort, 1) << c.name;
    RecordProperty(std::string(c.name) + ": files left without a verdict", static_cast<int>(job.cutShort));
    EXPECT_TRUE(test::resultRows().empty()) << c.name;
    std::vector<std::string> lines = test::logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("共扫描文件：0, 发现威胁：0, 停止时未查完的文件：" + std::to_string(job.cutShort) +
                                 " (不计入扫描文件)"),
              std::string::npos)
        << c.name << ": " << lines.front();
  }
}

}  // namespace
}  // namespace korvale::app
