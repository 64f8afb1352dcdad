#pragma once

#include <chrono>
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
// only for a new version. Sets updateThread to 0 as its last step. The whole
// check, page, login and description, fails when it has not ended
// LongestCheck after its start, however slowly the servers answer: a check
// that holds the page keeps the user from starting another. A check that
// fails takes away what it fetched of the description.
inline constexpr std::chrono::seconds LongestCheck{30};
void checkForUpdate();

// What an update may write: whoever stands between the program and the update
// server chooses what comes. The archive is fetched up to LargestArchive
// bytes; unpacking it may inflate at most LargestUnpacking bytes, and never so
// many that less than KeptFreePercent of the folder's file system stays free.
inline constexpr std::uint64_t LargestArchive = std::uint64_t{256} << 20;
inline constexpr std::uint64_t LargestUnpacking = std::uint64_t{512} << 20;
inline constexpr unsigned KeptFreePercent = 5;
// The archive's fetch may take ArchiveHeadStart whatever comes, and past that
// only while all it has brought comes to SlowestArchiveLine bytes for each
// second beyond it: a line that averages that speed is never cut (the largest
// archive then takes about four and a half hours), a stalled or trickling one is.
inline constexpr std::chrono::seconds ArchiveHeadStart{30};
inline constexpr std::uint64_t SlowestArchiveLine = 16 << 10;  // bytes a second

// Fetches and unpacks the update archive over the connection the check left
// open, checks the new program file, starts the script that replaces the
// program file and restarts it, and ends the program with 0. On a failure it
// shows it, sets updateThread to 0 and the program goes on; an archive beyond
// the bounds above fails the installation. Nothing that the installation
// fetched or unpacked stays: a failure takes it away, and once the new
// program is in place the script removes what is left of it, and itself.
// What an earlier installation or its script left when it was killed goes
// first (see installation_record.h).
void installUpdate();

}  // namespace korvale::app
