#pragma once

#include <array>
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_list.h"

// The main window "korvale 杀毒" and its controls, named as the program's parts
// name them. They exist from createMainWindow to destroyMainWindow; every
// pointer is null outside that time.
namespace korvale {

namespace ui = platform::ui;

// The six pages, in the order of their start places.
enum class Page : int { 查杀病毒 = 0, 安全工具, 参数配置, 关于软件, 检查更新, 病毒隔离区 };
inline constexpr int PageCount = 6;
// The page group boxes, indexed by Page.
extern std::array<ui::GroupBox*, PageCount> pageBoxes;
inline ui::GroupBox* pageBox(Page page) { return pageBoxes[static_cast<int>(page)]; }

extern ui::Window* 窗口EX1;  // the main window itself

// The fixed area of every page.
extern ui::PictureBox* 图片框EX1;
extern ui::Label* 标签EX16;
extern ui::EditBox* 编辑框EX2;  // the log box
extern ui::SuperButton *超级按钮EX1, *超级按钮EX2, *超级按钮EX3, *超级按钮EX4, *超级按钮EX5;
extern ui::Label* 标签1;  // hidden; its feedback event carries each scanned file

// Page "查杀病毒".
extern ui::Label *标签EX1, *标签EX2, *标签EX3, *标签EX4, *标签EX5, *标签EX6, *标签EX7, *标签EX8, *标签EX9, *标签EX10;
extern ui::TreeList* 树形列表框EX1;  // the drive tree
extern ui::Label* 标签EX17;
extern ui::SuperButton *超级按钮EX9, *超级按钮EX10, *超级按钮EX11;
extern ui::Button *按钮EX3, *按钮EX4;
extern ui::ListView* 超级列表框EX1;  // the result list
extern ui::Button *按钮EX10, *按钮EX2, *按钮EX1;

// Page "安全工具".
extern ui::SuperButton *超级按钮EX6, *超级按钮EX7, *超级按钮EX8, *超级按钮EX12, *超级按钮EX13, *超级按钮EX14;
extern ui::Label* 标签EX19;

// Page "参数配置".
extern ui::CheckBox *选择框EX1, *选择框EX2, *选择框EX3;  // Cloud, Learn, Deep
extern ui::Label* 标签EX18;
extern ui::Button* 按钮EX13;

// Page "关于软件".
extern ui::Label* 标签EX13;

// Page "检查更新".
extern ui::ProgressBar* 进度条EX1;
extern ui::Label *标签EX14, *标签EX15;
extern ui::Button* 按钮EX12;
extern ui::EditBox* 编辑框EX1;

// Page "病毒隔离区".
extern ui::Label* 标签EX11;
extern ui::ListView* 超级列表框EX2;  // the quarantine list
extern ui::Label* 标签EX12;
extern ui::Button *按钮EX5, *按钮EX6, *按钮EX7, *按钮EX8, *按钮EX11, *按钮EX9;

// Builds the window and every control at its place with its first caption
// (the window is not shown yet). GUI thread.
void createMainWindow();
// Frees the window and its controls; the pointers become null. GUI thread,
// after every worker thread has ended.
void destroyMainWindow();

}  // namespace korvale
