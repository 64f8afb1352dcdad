#pragma once

#include <chrono>
#include <functional>

#include "app/core/program_state.h"
#include "platform/ui/gui_thread.h"

namespace korvale::test {

// GUI thread: keeps dispatching window messages until `done` holds, then
// applies every control change still queued; false after a minute.
inline bool pumpUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::ui::pumpFor(std::chrono::milliseconds(5));
  }
  platform::ui::dispatchPendingMessages();
  return true;
}

// Waits for the running update routine, checker or installer, to end.
inline bool waitForUpdateRoutine() {
  return pumpUntil([] { return updateThread.load() == 0; });
}

}  // namespace korvale::test
