#include "tests/app/scan/scan_window.h"

#include <gtest/gtest.h>

#include "app/scan/scan_job.h"
#include "platform/ui/gui_thread.h"

namespace korvale::test {

namespace {

// As when the main window closes: the scan threads end before the program does.
class EndScanJobs : public ::testing::Environment {
 public:
  void TearDown() override { app::endScanJobs(); }
};

[[maybe_unused]] ::testing::Environment* const endScanJobs = ::testing::AddGlobalTestEnvironment(new EndScanJobs);

}  // namespace

ScanWindow::ScanWindow() {
  for (auto [title, width] : {std::pair{"文件路径", 100}, {"威胁类型", 80}, {"威胁名称", 80}, {"风险程度", 80},
                              {"处理结果", 80}}) {
    results.insertColumn(title, width);
  }
  log.insertAtStart("\r\n欢迎使用 korvale 杀毒\r\n");
  stop.setDisabled(true);
  pause.setDisabled(true);
  app::ScanControls controls;
  controls.标签1 = &hidden;
  controls.标签EX2 = &current;
  controls.标签EX4 = &progress;
  controls.标签EX6 = &threats;
  controls.标签EX8 = &elapsed;
  controls.标签EX10 = &speed;
  controls.树形列表框EX1 = &tree;
  controls.超级列表框EX1 = &results;
  controls.按钮EX3 = &start;
  controls.按钮EX4 = &refresh;
  controls.按钮EX2 = &stop;
  controls.按钮EX10 = &pause;
  controls.超级按钮EX9 = &desktop;
  controls.超级按钮EX10 = &user;
  controls.超级按钮EX11 = &system;
  controls.选择框EX1 = &cloud;
  controls.选择框EX2 = &learn;
  controls.选择框EX3 = &deep;
  controls.编辑框EX2 = &log;
  app::attachScanControls(controls);
  app::createProgressRing(page);
  window.show();
}

ScanWindow& scanWindow() {
  static ScanWindow* window = new ScanWindow;  // lives as long as the scan module keeps its controls
  return *window;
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
  return pumpUntil([] { return !scanWindow().start.disabled() && scanWindow().stop.disabled(); }, limit);
}

std::vector<std::string> logLines() {
  std::string text = scanWindow().log.caption();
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
  ui::ListView& results = scanWindow().results;
  for (int row = 1; row <= results.rowCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 1; column <= 5; ++column) cells.push_back(results.cell(row, column));
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace korvale::test
