#include "tests/app/scan/scan_window.h"

#include <gtest/gtest.h>

#include "app/scan/drive_tree.h"
#include "app/scan/scan_page.h"
#include "app/shell/late_bound_imports.h"
#include "app/shell/log_box.h"
#include "app/shell/main_window.h"
#include "app/shell/program_state.h"
#include "app/shell/startup.h"
#include "app/shell/worker_threads.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"

namespace korvale::test {

namespace {

bool opened = false;

// As at the end of the run: the scan threads end before the program does.
class EndOfRun : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!opened) return;
    stopWorkerThreads();
    releaseLocks();
    destroyMainWindow();
    releaseGlobals();
  }
};

[[maybe_unused]] ::testing::Environment* const endOfRun = ::testing::AddGlobalTestEnvironment(new EndOfRun);

}  // namespace

// Start-up as the program runs it, without the learning engine's first load.
void openMainWindow() {
  if (opened) return;
  opened = true;
  initGlobals();
  createMainWindow();
  app::connectScanHandlers();
  app::rebuildDriveTree();
  app::createProgressRing(*pageBox(Page::查杀病毒));
  countersLock = std::make_unique<std::recursive_mutex>();
  queueLock = std::make_unique<std::recursive_mutex>();
  learnLock = std::make_unique<std::recursive_mutex>();
  ownMd5 = call打开型_取文件MD5(platform::programFile());
  for (auto [title, width] : {std::pair{"文件路径", 100}, {"威胁类型", 80}, {"威胁名称", 80}, {"风险程度", 80},
                              {"处理结果", 80}}) {
    超级列表框EX1->insertColumn(title, width);
  }
  writeStartupLogLine();
  窗口EX1->show();
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::ui::pumpFor(std::chrono::milliseconds(5));
  }
  return true;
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
