#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pump_until.h"

// The program's main window for the scan tests, made once per test program
// as start-up makes it, and helpers to watch it.
namespace korvale::app {
struct ScanJob;
}
namespace korvale::platform::ui {
class Control;
}

namespace korvale::test {

// Makes the main window on first use (GUI thread).
void openMainWindow();

// Makes sure one scan job has run (over `emptyRoot`), so a file handed to the
// verdict directly finds the counters of a job; false when it never ended.
bool ensureAScanJobRan(const std::string& emptyRoot);

// Starts a job over ScanRoots and pauses it at once: nothing is queued while
// it starts, so the pause comes before the dispatcher could hand over a single
// file (which the pause would hold in its handler), and the job cannot end
// before it either.
std::shared_ptr<app::ScanJob> startPausedJob();

// The user's click on `button`, from any thread: it comes to the window as a
// click does, and is handled wherever the GUI thread next dispatches messages.
void clickLater(platform::ui::Control* button);

// Waits, from any thread, for the next tick of the running job's statistics
// thread (the elapsed time changes every second); false after 10 s.
bool nextStatisticsTick();

// Handles every event posted so far (a file handed to the verdict, for one),
// keeping on dispatching until they have all arrived; false after `limit`.
bool handlePostedEvents(std::chrono::milliseconds limit = std::chrono::seconds(10));
// Scans `root` as the user would with only the learning engine on (Cloud and
// Deep off) and waits for the job's end; false when it never ended.
bool scanWithLearningOnly(const std::string& root);
// Waits until the running job has given the start controls back.
bool waitForJobEnd(std::chrono::milliseconds limit = std::chrono::seconds(60));
// The lines of the log box, newest first, without the empty first line.
std::vector<std::string> logLines();
// The result rows, each as its five cells.
std::vector<std::vector<std::string>> resultRows();

}  // namespace korvale::test
