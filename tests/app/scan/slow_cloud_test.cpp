// A scan with "使用云查杀引擎" on against a cloud service on 127.0.0.1 that is
// slow or silent: the window keeps painting and answering while the lookups wait.
#include <QAbstractButton>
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
  auto* about = qobject_cast<QAbstractButton*>(超级按钮EX4->widget());
  ASSERT_NE(about, nullptr);
  std::atomic<bool> asked{false}, handled{false};
  Clock::duration took{};
  std::thread user([&] {
    asked = test::waitUntil([] { return !service().requests().empty(); }, 30s);
    if (!asked) return;
    Clock::time_point clicked = Clock::now();
    QMetaObject::invokeMethod(about, [about] { about->click(); }, Qt::QueuedConnection);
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

}  // namespace
}  // namespace korvale::app
