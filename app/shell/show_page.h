#pragma once

#include <functional>

#include "app/core/main_window.h"

namespace korvale {

// Shows a page by sliding it in from the right, 42 steps of 10 ms from x 904
// to x 176; a request made while a page slides is dropped. GUI thread.
void showPage(Page page);

// The worker routines that showing a page starts after its slide, set by the
// parts that own them: the quarantine-list refresher (on every showing of
// "病毒隔离区") and the update checker (on a showing of "检查更新" while
// updateThread is 0; its id is stored in updateThread before it runs).
extern std::function<void()> quarantineListRefresher;
extern std::function<void()> updateChecker;

}  // namespace korvale
