#pragma once

#include <cstdint>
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

// What an update may write: whoever stands between the program and the update
// server chooses what comes. The archive is fetched up to LargestArchive
// bytes; unpacking it may inflate at most LargestUnpacking bytes, and never so
// many that less than KeptFreePercent of the folder's file system stays free.
inline constexpr std::uint64_t LargestArchive = std::uint64_t{256} << 20;
inline constexpr std::uint64_t LargestUnpacking = std::uint64_t{512} << 20;
inline constexpr unsigned KeptFreePercent = 5;

// Fetches and unpacks the update archive over the connection the check left
// open, checks the new program file, starts the script that replaces the
// program file and restarts it, and ends the program with 0. On a failure it
// shows it, sets updateThread to 0 and the program goes on; an archive beyond
// the bounds above fails the installation, and what its unpacking made goes.
void installUpdate();

}  // namespace korvale::app
