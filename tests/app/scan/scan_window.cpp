#include "tests/app/scan/scan_window.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/startup.h"
#include "platform/ui/gui_thread.h"
#include "tests/support/wait_until.h"

namespace korvale::test {

namespace {

bool opened = false;

// As at the end of the run: the scan threads end before the program does.
class EndOfRun : public ::testing::Environment {
 public:
  void TearDown() override {
    if (opened) finishProgram(0);
  }
};

[[maybe_unused]] ::testing::Environment* const endOfRun = ::testing::AddGlobalTestEnvironment(new EndOfRun);

}  // namespace

// The program's own start-up: engines written into the run directory, the
// learning library loaded, the drive tree filled, the ring made.
void openMainWindow() {
  if (opened) return;
  opened = true;
  ASSERT_TRUE(startProgram());
}

std::shared_ptr<app::ScanJob> startPausedJob() {
  std::lock_guard queue(*queueLock);
  app::startScanJob();
  app::togglePause();
  return app::currentScanJob();
}

void clickLater(platform::ui::Control* button) {
  auto* widget = qobject_cast<QAbstractButton*>(button->widget());
  ASSERT_NE(widget, nullptr);
  QMetaObject::invokeMethod(widget, [widget] { widget->click(); }, Qt::QueuedConnection);
}

bool nextStatisticsTick() {
  const std::string shown = 标签EX8->caption();
  return waitUntil([&] { return 标签EX8->caption() != shown; }, std::chrono::seconds(10));
}

bool handlePostedEvents(std::chrono::milliseconds limit) {
  // Posted events arrive in the order they were posted: once a marker posted
  // now has arrived, so has everything posted before it.
  class Marker : public QObject {
   public:
    bool arrived = false;
    bool event(QEvent* event) override {
      if (event->type() != QEvent::User) return QObject::event(event);
      arrived = true;
      return true;
    }
  } marker;
  QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
  return pumpUntil([&] { return marker.arrived; }, limit);
}

bool ensureAScanJobRan(const std::string& emptyRoot) {
  if (app::currentScanJob()) return true;
  ScanRoots = {emptyRoot};
  app::startScanJob();
  return waitForJobEnd();
}

bool scanWithLearningOnly(const std::string& root) {
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(false);
  ScanRoots = {root};
  app::startScanJob();
  return waitForJobEnd();
}

bool waitForJobEnd(std::chrono::milliseconds limit) {
  return pumpUntil([] { return !按钮EX3->disabled() && 按钮EX2->disabled(); }, limit);
}

std::vector<std::string> logLines() {
  std::string text = 编辑框EX2->caption();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

std::vector<std::vector<std::string>> resultRows() {
  std::vector<std::vector<std::string>> rows;
  for (int row = 1; row <= 超级列表框EX1->rowCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 1; column <= 5; ++column) cells.push_back(超级列表框EX1->cell(row, column));
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace korvale::test
