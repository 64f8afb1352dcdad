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

// Every control, as main_window_controls.inc lists them with what each is for.
#define CONTROL(Kind, name) extern ui::Kind* name;
#include "app/core/main_window_controls.inc"
#undef CONTROL

// Builds the window and every control at its place with its first caption
// (the window is not shown yet). GUI thread.
void createMainWindow();
// Frees the window and its controls; the pointers become null. GUI thread,
// after every worker thread has ended.
void destroyMainWindow();

}  // namespace korvale
