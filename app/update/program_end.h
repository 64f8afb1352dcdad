#pragma once

#include <functional>

namespace korvale::app {

// How the installer ends the program once the update script runs: given by
// the start-up through connectUpdateHandlers.
extern std::function<void(int code)> endTheProgram;

}  // namespace korvale::app
