#include "app/scan/scan_page.h"

#include "app/scan/drive_tree.h"
#include "app/scan/evaluate_file.h"
#include "app/scan/scan_commands.h"
#include "app/scan/scan_job.h"
#include "common/time_text.h"
#include "platform/ui/gui_thread.h"

namespace korvale::app {

namespace {

ScanControls attached;
ProgressRing* ring = new ProgressRing;  // freed by releaseProgressRing, never by the exit of the process

}  // namespace

void attachScanControls(const ScanControls& controls) {
  attached = controls;
  attached.标签1->onFeedback([](std::string path) { evaluateFile(path); });
  attached.树形列表框EX1->onItemClick(onTargetTreeClick);
  attached.按钮EX3->onClick(scanSelectedTargets);
  attached.按钮EX4->onClick(rebuildDriveTree);
  attached.按钮EX2->onClick(requestScanStop);
  attached.按钮EX10->onClick(togglePause);
  attached.超级按钮EX9->onClick(scanDesktop);
  attached.超级按钮EX10->onClick(scanUserProfile);
  attached.超级按钮EX11->onClick(scanSystemFolder);
}

const ScanControls& scanControls() { return attached; }

ProgressRing& progressRing() { return *ring; }

void releaseProgressRing() {
  delete ring;
  ring = nullptr;
}

void createProgressRing(ui::Control& scanPage) { ring->create(scanPage, 610, 270, 50, 50, 0); }

void setRingValue(std::int32_t value) {
  ui::runOnGuiThread([value] {
    if (ring) ring->setValue(value);
  });
}

void writeLogLine(const std::string& text) {
  attached.编辑框EX2->insertAtStart(timeText(localNow()) + text + "\r\n");
}

void setStartControlsEnabled(bool enabled) {
  attached.按钮EX3->setDisabled(!enabled);
  attached.超级按钮EX9->setDisabled(!enabled);
  attached.超级按钮EX10->setDisabled(!enabled);
  attached.超级按钮EX11->setDisabled(!enabled);
  attached.按钮EX2->setDisabled(enabled);
  attached.按钮EX10->setDisabled(enabled);
}

bool cloudOn() { return attached.选择框EX1->checked(); }
bool learnOn() { return attached.选择框EX2->checked(); }
bool deepOn() { return attached.选择框EX3->checked(); }

}  // namespace korvale::app
