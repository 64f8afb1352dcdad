#pragma once

#include <atomic>
#include <functional>

namespace korvale::app {

// How the installer ends the program once the update script runs, at once and
// whatever else runs: given by the start-up through connectUpdateHandlers.
extern std::function<void(int code)> endTheProgram;

// Set when the window closes: an installation that has not started its
// script by then leaves the program file alone, so a program the user has
// closed is not started again.
extern std::atomic<bool> updateStopped;

}  // namespace korvale::app
