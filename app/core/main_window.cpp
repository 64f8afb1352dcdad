/*
 * Owns every control of the main window: each one is made through `make`, which keeps it in `made`
 * and sets its named pointer, and those pointers are defined from the same control list the header
 * declares. createMainWindow builds the window, then the fixed area, then the six page boxes, then
 * each page's controls inside its box. The page boxes must exist before their contents, since the
 * page creators take them from pageBoxes. Only the scan page starts in view. destroyMainWindow
 * frees the controls in reverse order of making and sets every pointer to null.
 */
#include "app/core/main_window.h"

#include <vector>

namespace korvale {

// Null until createPages fills it, so pageBox called earlier gives a null page.
std::array<ui::GroupBox*, PageCount> pageBoxes{};
// Each CONTROL entry of the list becomes a pointer defined as null here, matching the extern
// declarations the header makes from the same list.
#define CONTROL(Kind, name) ui::Kind* name = nullptr;
#include "app/core/main_window_controls.inc"
#undef CONTROL

namespace {

// Every control, for freeing them in the reverse order of their making.
std::vector<std::unique_ptr<ui::Control>> made;

// Makes a control, keeps it and sets its named pointer.
template <typename Control, typename... Arguments>
Control* make(Control*& name, Arguments&&... arguments) {
  auto control = std::make_unique<Control>(std::forward<Arguments>(arguments)...);
  // The named pointer is set before ownership moves into `made`, and the returned pointer lets a
  // caller chain setVisible or setDisabled on the new control.
  name = control.get();
  made.push_back(std::move(control));
  return name;
}

constexpr int PageWidth = 680, PageHeight = 344;
// Parked pages sit at x 904, past the right edge of the 892-pixel-wide window, so only the page at
// (176, 160) is in view.
constexpr int ShownLeft = 176, ShownTop = 160, ParkedLeft = 904;

void createFixedArea(ui::Window& window) {
  make(图片框EX1, window, 40, 32, 32, 32);
  make(标签EX16, window, 80, 40, 96, 16, "日志中心");
  make(编辑框EX2, window, 40, 72, 816, 80, "");
  const char* captions[] = {"查杀病毒", "安全工具", "参数配置", "关于软件", "检查更新"};
  ui::SuperButton** bar[] = {&超级按钮EX1, &超级按钮EX2, &超级按钮EX3, &超级按钮EX4, &超级按钮EX5};
  // The side buttons stack at y 176, 248, 320, 392 and 464, each 40 high with 32 pixels between
  // them.
  for (int i = 0; i < 5; ++i) make(*bar[i], window, 40, 176 + 72 * i, 120, 40, captions[i]);
  make(标签1, window, 792, 528, 40, 16, "")->setVisible(false);
}

void createPages(ui::Window& window) {
  const char* titles[] = {"查杀病毒", "安全工具", "参数配置", "关于软件", "检查更新", "病毒隔离区"};
  for (int i = 0; i < PageCount; ++i) {
    // Page 0 starts in view; any other page i is parked at (904, 32·i), so 病毒隔离区 is at y 160.
    bool shown = i == static_cast<int>(Page::查杀病毒);
    make(pageBoxes[i], window, shown ? ShownLeft : ParkedLeft, shown ? ShownTop : 32 * i, PageWidth, PageHeight,
         titles[i]);
  }
  // Parked out of sight, the other pages must not take the keyboard's focus either.
  pageBox(Page::查杀病毒)->takeTurnFrom(pageBoxes);
}

void createScanPage(ui::GroupBox& page) {
  make(标签EX1, page, 16, 40, 72, 16, "当前查杀：");
  make(标签EX2, page, 88, 40, 576, 16, "暂无");
  make(标签EX3, page, 16, 64, 72, 16, "查杀进度：");
  make(标签EX4, page, 88, 64, 136, 16, "");
  make(标签EX5, page, 224, 64, 72, 16, "发现威胁：");
  make(标签EX6, page, 296, 64, 72, 16, "");
  make(标签EX7, page, 368, 64, 72, 16, "已耗时间：");
  make(标签EX8, page, 440, 64, 72, 16, "00:00:00");
  make(标签EX9, page, 512, 64, 72, 16, "查杀速度：");
  make(标签EX10, page, 584, 64, 80, 16, "0 个/秒");
  make(树形列表框EX1, page, 16, 96, 224, 136);
  make(标签EX17, page, 16, 240, 224, 16, "快捷方式：");
  make(超级按钮EX9, page, 16, 260, 75, 40, "桌面");
  make(超级按钮EX10, page, 90, 260, 75, 40, "用户");
  make(超级按钮EX11, page, 164, 260, 75, 40, "系统");
  make(按钮EX3, page, 16, 304, 112, 24, "开始查杀");
  make(按钮EX4, page, 128, 304, 112, 24, "刷新列表");
  make(超级列表框EX1, page, 248, 96, 344, 232);
  // Pausing or stopping means something only while a scan job runs.
  make(按钮EX10, page, 600, 96, 64, 48, "暂停查杀")->setDisabled(true);
  make(按钮EX2, page, 600, 152, 64, 48, "停止查杀")->setDisabled(true);
  make(按钮EX1, page, 600, 208, 64, 48, "处理病毒");
}

void createToolsPage(ui::GroupBox& page) {
  make(超级按钮EX6, page, 32, 40, 120, 48, "病毒隔离区");
  make(超级按钮EX7, page, 199, 40, 120, 48, "病毒库导出");
  make(超级按钮EX8, page, 366, 40, 120, 48, "病毒库导入");
  make(超级按钮EX12, page, 533, 40, 120, 48, "黑文件学习");
  make(超级按钮EX13, page, 32, 112, 120, 48, "白文件学习");
  make(超级按钮EX14, page, 200, 112, 120, 48, "反学习文件");
  make(标签EX19, page, 40, 280, 616, 16, "学习文件：")->setVisible(false);
}

void createSettingsPage(ui::GroupBox& page) {
  make(选择框EX1, page, 32, 48, 128, 24, "使用云查杀引擎");
  make(选择框EX2, page, 32, 88, 128, 24, "使用学习引擎");
  make(选择框EX3, page, 32, 128, 128, 24, "使用启发式扫描");
  make(标签EX18, page, 176, 88, 208, 24, "当前特征数：0");
  make(按钮EX13, page, 568, 272, 72, 40, "保存配置");
}

void createAboutPage(ui::GroupBox& page) { make(标签EX13, page, 32, 80, 616, 96, "关于信息"); }

void createUpdatePage(ui::GroupBox& page) {
  make(进度条EX1, page, 32, 56, 88, 256);
  make(标签EX14, page, 136, 56, 344, 24, "正在检查更新...");
  make(标签EX15, page, 168, 88, 312, 24, "版本信息");
  make(按钮EX12, page, 512, 56, 128, 56, "开始更新");
  make(编辑框EX1, page, 136, 136, 512, 176, "更新内容：\r\n");
}

void createQuarantinePage(ui::GroupBox& page) {
  make(标签EX11, page, 32, 32, 624, 16,
       "这里保存了杀毒操作中对被删除文件的备份, 您可以将这些文件恢复到指定位置");
  make(超级列表框EX2, page, 32, 56, 624, 240);
  make(标签EX12, page, 32, 304, 160, 24, "共计：0");
  const char* captions[] = {"恢复", "恢复为", "删除", "清空", "刷新"};
  ui::Button** buttons[] = {&按钮EX5, &按钮EX6, &按钮EX7, &按钮EX8, &按钮EX11};
  // These buttons sit at x 328, 384, 440, 496 and 552, each 48 wide with 8-pixel gaps, and 返回
  // continues the row at 608.
  for (int i = 0; i < 5; ++i) make(*buttons[i], page, 328 + 56 * i, 304, 48, 32, captions[i]);
  make(按钮EX9, page, 608, 304, 48, 32, "返回");
}

}  // namespace

void createMainWindow() {
  // The window is made first, so it is freed last when `made` is emptied back to front.
  ui::Window& window = *make(窗口EX1, "korvale 杀毒", 50, 50, 892, 550);
  createFixedArea(window);
  createPages(window);
  createScanPage(*pageBox(Page::查杀病毒));
  createToolsPage(*pageBox(Page::安全工具));
  createSettingsPage(*pageBox(Page::参数配置));
  createAboutPage(*pageBox(Page::关于软件));
  createUpdatePage(*pageBox(Page::检查更新));
  createQuarantinePage(*pageBox(Page::病毒隔离区));
}

void destroyMainWindow() {
  // The window takes its widgets with it; the stand-ins go after, children first.
  while (!made.empty()) made.pop_back();
  // The controls are gone by now; every named pointer then becomes null, so a later read sees null
  // and not freed memory.
  pageBoxes.fill(nullptr);
#define CONTROL(Kind, name) name = nullptr;
#include "app/core/main_window_controls.inc"
#undef CONTROL
}

}  // namespace korvale
