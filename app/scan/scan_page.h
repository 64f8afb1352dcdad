#pragma once

#include <cstdint>

#include "app/widgets/progress_ring.h"
#include "platform/ui/control.h"

// The scan's side of the main window: its handlers, its ring and the state of
// its controls while a job runs.
namespace korvale::app {

// GUI thread, once the main window's controls exist: connects the scan page's
// buttons, the drive tree's clicks and the hidden label 标签1's feedback event
// to their handlers, and lets a closing window end the scan threads.
void connectScanHandlers();

// The ring of the scan page (program-wide; its element is made by createProgressRing).
ProgressRing& progressRing();
// Start-up: the ring on the scan page at 610, 270, 50 x 50, value 0.
void createProgressRing(platform::ui::Control& scanPage);
// The end of the run: the ring goes, while the window layer still exists.
void releaseProgressRing();
// Any thread: the ring takes the value on the GUI thread, in order with the label changes.
void setRingValue(std::int32_t value);

// A job running or not: the start controls and the stop and pause buttons. Any thread.
void setStartControlsEnabled(bool enabled);

// The settings boxes, read for every file.
bool cloudOn();
bool learnOn();
bool deepOn();

}  // namespace korvale::app
