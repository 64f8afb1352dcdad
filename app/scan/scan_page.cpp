/*
 * Wires the scan page's controls to their handlers, and keeps its shared progress ring, the state
 * of its buttons while a job runs and the three settings boxes each file evaluation reads;
 * createProgressRing must run before the ring shows a value.
 */
#include "app/scan/scan_page.h"

#include "app/scan/drive_tree.h"
#include "app/scan/evaluate_file.h"
#include "app/scan/scan_commands.h"
#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/worker_threads.h"
#include "platform/ui/gui_thread.h"

namespace korvale::app {

namespace {

ProgressRing* ring = new ProgressRing;  // freed by releaseProgressRing, never by the exit of the process

}  // namespace

void connectScanHandlers() {
  // Each feedback event carries one path and evaluates that file.
  标签1->onFeedback([](std::string path) { evaluateFile(path); });
  树形列表框EX1->onItemClick(onTargetTreeClick);
  按钮EX3->onClick(scanSelectedTargets);
  按钮EX4->onClick(rebuildDriveTree);
  按钮EX2->onClick(requestScanStop);
  按钮EX10->onClick(togglePause);
  超级按钮EX9->onClick(scanDesktop);
  超级按钮EX10->onClick(scanUserProfile);
  超级按钮EX11->onClick(scanSystemFolder);
  onWorkerStopRequest(abandonScanJobs);
}

ProgressRing& progressRing() { return *ring; }

void createProgressRing(platform::ui::Control& scanPage) { ring->create(scanPage, 610, 270, 50, 50, 0); }

void releaseProgressRing() {
  delete ring;
  ring = nullptr;
}

void setRingValue(std::int32_t value) {
  platform::ui::runOnGuiThread([value] {
    // Tested on the GUI thread: a value queued before releaseProgressRing runs after it and is
    // dropped.
    if (ring) ring->setValue(value);
  });
}

void setStartControlsEnabled(bool enabled) {
  按钮EX3->setDisabled(!enabled);
  超级按钮EX9->setDisabled(!enabled);
  超级按钮EX10->setDisabled(!enabled);
  超级按钮EX11->setDisabled(!enabled);
  // Stop and pause take the opposite state, so they can be used only while a job runs.
  按钮EX2->setDisabled(enabled);
  按钮EX10->setDisabled(enabled);
  // A job stopped while paused ends with the caption "继续查杀"; the next one starts unpaused.
  if (enabled) 按钮EX10->setCaption("暂停查杀");
}

bool cloudOn() { return 选择框EX1->checked(); }
bool learnOn() { return 选择框EX2->checked(); }
bool deepOn() { return 选择框EX3->checked(); }

}  // namespace korvale::app
