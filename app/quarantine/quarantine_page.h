#pragma once

#include <optional>

#include "app/core/program_state.h"

// The page "病毒隔离区": the list of the quarantine files in "QZVirBin" and the
// commands on them. The handlers run on the GUI thread; the list is rebuilt by
// refreshQuarantineList on a worker thread.
namespace korvale::app {

// GUI thread, once the controls exist: connects "恢复", "恢复为", "删除",
// "清空" and "刷新", and lets a closing window end a running refresh.
void connectQuarantinePageHandlers();

// The refresher thread's body: reads every "*.qzb" of "QZVirBin" and then, in
// one step on the GUI thread, puts the rows and their entries in place of the
// old ones and sets "共计：N". A start while a refresh runs does nothing.
void refreshQuarantineList();
// Starts refreshQuarantineList on a new thread.
void startQuarantineListRefresh();
// The window closes: a running refresh stops reading and shows nothing more.
void abandonQuarantineListRefresh();

// GUI thread: the entry of the list's current row; nothing when no row is
// current or the row has no entry in the array.
std::optional<QuarantineEntry> currentQuarantineEntry();

// "恢复": the quarantined content back at the path it was taken from.
void restoreQuarantined();
// "恢复为": the content into a folder that the user picks, under its recorded name.
void restoreQuarantinedTo();
// "删除": the quarantine file of the current row goes.
void deleteQuarantined();
// "清空": everything in "QZVirBin" goes; what cannot go stays, the box says the
// clear failed, and the refresh lists what stayed.
void clearQuarantine();

}  // namespace korvale::app
