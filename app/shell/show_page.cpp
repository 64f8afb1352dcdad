/*
 * Slides a page in from the right and, once it has arrived, starts the worker that page needs;
 * slideIdle lets only one slide run at a time.
 */
#include "app/shell/show_page.h"

#include "app/core/late_bound_imports.h"
#include "app/core/program_state.h"
#include "app/core/wait_pumping.h"
#include "app/core/worker_threads.h"

namespace korvale {

std::function<void()> quarantineListRefresher;
std::function<void()> updateChecker;

namespace {

constexpr int ParkedLeft = 904, ShownTop = 160;

struct SlideStage {
  int steps;
  int pixels;
};
// 16 × 4 + 10 × 60 + 16 × 4 = 728 = 904 − 176.
constexpr SlideStage slide[] = {{16, 4}, {10, 60}, {16, 4}};

void startAfterSlide(Page page) {
  if (page == Page::病毒隔离区 && quarantineListRefresher) startWorkerThread(quarantineListRefresher);
  // Passing updateThread lets the worker's id mark a check as running, so a second showing starts
  // none until it ends.
  if (page == Page::检查更新 && updateChecker && updateThread.load() == 0) startWorkerThread(updateChecker, &updateThread);
}

}  // namespace

void showPage(Page page) {
  // The pumped waits below let clicks run during the slide; this flag drops them.
  if (slideIdle != 1) return;
  slideIdle = 0;
  for (int i = 0; i < PageCount; ++i)
    if (i != static_cast<int>(page)) pageBoxes[i]->setLeft(ParkedLeft);
  ui::GroupBox& box = *pageBox(page);
  box.setLeft(ParkedLeft);
  box.setTop(ShownTop);
  // A parked page is out of sight but would still take the keyboard's focus.
  box.takeTurnFrom(pageBoxes);
  // The feature count is read anew on each showing of the settings page.
  if (page == Page::参数配置) 标签EX18->setCaption("当前特征数：" + std::to_string(call取特征数量()));
  for (const SlideStage& stage : slide) {
    for (int step = 0; step < stage.steps; ++step) {
      box.setLeft(box.left() - stage.pixels);
      waitPumping(10, Milliseconds);
    }
  }
  startAfterSlide(page);
  slideIdle = 1;
}

}  // namespace korvale
