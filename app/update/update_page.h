#pragma once

#include <functional>

// The page "检查更新": checking the update server for a newer program and
// installing it. Both routines run on worker threads of their own, with their
// id in updateThread, and change the page's controls in the order they work.
namespace korvale::app {

// GUI thread, once, when the main window's controls exist: reads the update
// server's settings, connects "开始更新" and lets a closing window stop the
// transfers. `endProgram` ends the program with an exit code (any thread),
// at once: the update script waits only two seconds for that.
void connectUpdateHandlers(std::function<void(int code)> endProgram);

// Logs in to the FTP server that the update page names, fetches the update
// description and shows whether a new version is there; "开始更新" is enabled
// only for a new version. Sets updateThread to 0 as its last step.
void checkForUpdate();

// Fetches and unpacks the update archive over the connection the check left
// open, checks the new program file, starts the script that replaces the
// program file and restarts it, and ends the program with 0. On a failure it
// shows it, sets updateThread to 0 and the program goes on.
void installUpdate();

}  // namespace korvale::app
