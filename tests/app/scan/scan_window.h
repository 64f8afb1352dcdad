#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/scan/scan_page.h"

namespace korvale::test {

namespace ui = platform::ui;

// The scan page's controls and the settings boxes in a window of their own,
// attached to the scan module as the main window attaches them. One per test
// program: the scan module keeps the controls for the rest of the run.
struct ScanWindow {
  ScanWindow();
  ui::Window window{"korvale 杀毒", 50, 50, 892, 550};
  ui::GroupBox page{window, 176, 160, 680, 344, "查杀病毒"};
  ui::GroupBox settings{window, 904, 64, 680, 344, "参数配置"};
  ui::EditBox log{window, 40, 72, 816, 80, ""};
  ui::Label hidden{window, 792, 528, 40, 16, ""};
  ui::Label current{page, 88, 40, 576, 16, "暂无"};
  ui::Label progress{page, 88, 64, 136, 16, ""};
  ui::Label threats{page, 296, 64, 72, 16, ""};
  ui::Label elapsed{page, 440, 64, 72, 16, "00:00:00"};
  ui::Label speed{page, 584, 64, 80, 16, "0 个/秒"};
  ui::TreeList tree{page, 16, 96, 224, 136};
  ui::SuperButton desktop{page, 16, 260, 75, 40, "桌面"};
  ui::SuperButton user{page, 90, 260, 75, 40, "用户"};
  ui::SuperButton system{page, 164, 260, 75, 40, "系统"};
  ui::Button start{page, 16, 304, 112, 24, "开始查杀"};
  ui::Button refresh{page, 128, 304, 112, 24, "刷新列表"};
  ui::ListView results{page, 248, 96, 344, 232};
  ui::Button pause{page, 600, 96, 64, 48, "暂停查杀"};
  ui::Button stop{page, 600, 152, 64, 48, "停止查杀"};
  ui::CheckBox cloud{settings, 32, 48, 128, 24, "使用云查杀引擎"};
  ui::CheckBox learn{settings, 32, 88, 128, 24, "使用学习引擎"};
  ui::CheckBox deep{settings, 32, 128, 128, 24, "使用启发式扫描"};
};

ScanWindow& scanWindow();

// Keeps dispatching window messages until `done` holds; false after `limit`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
// Starts nothing; waits until the running job has given the start controls back.
bool waitForJobEnd(std::chrono::milliseconds limit = std::chrono::seconds(60));
// The lines of the log box, newest first, without the empty first line.
std::vector<std::string> logLines();
// The result rows, each as its five cells.
std::vector<std::vector<std::string>> resultRows();

}  // namespace korvale::test
