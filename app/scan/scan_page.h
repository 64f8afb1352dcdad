#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/widgets/progress_ring.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_list.h"

namespace korvale::app {

namespace ui = platform::ui;

// The controls of the main window that a scan uses, by their names there.
struct ScanControls {
  ui::Label* 标签1 = nullptr;     // hidden: its feedback event carries each file to evaluateFile
  ui::Label* 标签EX2 = nullptr;   // current file
  ui::Label* 标签EX4 = nullptr;   // progress
  ui::Label* 标签EX6 = nullptr;   // threats found
  ui::Label* 标签EX8 = nullptr;   // elapsed time
  ui::Label* 标签EX10 = nullptr;  // speed
  ui::TreeList* 树形列表框EX1 = nullptr;  // the drive tree
  ui::ListView* 超级列表框EX1 = nullptr;  // the result list
  ui::Button* 按钮EX3 = nullptr;   // "开始查杀"
  ui::Button* 按钮EX4 = nullptr;   // "刷新列表"
  ui::Button* 按钮EX2 = nullptr;   // "停止查杀"
  ui::Button* 按钮EX10 = nullptr;  // "暂停查杀" / "继续查杀"
  ui::SuperButton* 超级按钮EX9 = nullptr;   // "桌面"
  ui::SuperButton* 超级按钮EX10 = nullptr;  // "用户"
  ui::SuperButton* 超级按钮EX11 = nullptr;  // "系统"
  ui::CheckBox* 选择框EX1 = nullptr;  // Cloud
  ui::CheckBox* 选择框EX2 = nullptr;  // Learn
  ui::CheckBox* 选择框EX3 = nullptr;  // Deep
  ui::EditBox* 编辑框EX2 = nullptr;   // the log box
};

// GUI thread, once the main window's controls exist: keeps them and connects
// the scan page's buttons, the drive tree's clicks and the hidden label's
// feedback event to their handlers.
void attachScanControls(const ScanControls& controls);
const ScanControls& scanControls();

// The ring of the scan page (program-wide; its element is made by createProgressRing).
ProgressRing& progressRing();
// The end of the run: the ring goes with its element, while the window layer still exists.
void releaseProgressRing();
// Start-up: the ring on the scan page at 610, 270, 50 x 50, value 0.
void createProgressRing(ui::Control& scanPage);
// Any thread: the ring takes the value on the GUI thread, in order with the label changes.
void setRingValue(std::int32_t value);

// Any thread: a line of the log box, the current time first and a line break last.
void writeLogLine(const std::string& text);

// A job running or not: the start controls and the stop and pause buttons. Any thread.
void setStartControlsEnabled(bool enabled);

// The settings boxes, read for every file.
bool cloudOn();
bool learnOn();
bool deepOn();

}  // namespace korvale::app
