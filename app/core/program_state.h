#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/texts.h"
#include "platform/ui/popup_menu.h"

// The program-wide state that the start-up creates for every part of the
// program. Module-level on purpose: handlers and worker routines share it.
namespace korvale {

// One listed quarantine file: where it lies and the path it was taken from.
struct QuarantineEntry {
  std::string quarantineFilePath;
  std::string recordedPath;
};

extern std::vector<QuarantineEntry> quarantineEntries;
extern std::unique_ptr<platform::ui::PopupMenu> resultMenu;
extern std::vector<std::string> driveList;
extern std::vector<std::string> ScanRoots;

// The MD5 of the program's own file (EmptyDataMd5 when it cannot be read).
extern Md5Text ownMd5;
// The last file that reached a verdict, or the file whose reading takes more
// than one piece while it is read; empty until the first scan. The verdict
// writes it under countersLock; it is read and written under currentFileLock,
// which nobody holds while window messages are dispatched: a worker that
// copies it never waits for the GUI thread.
extern std::string currentFile;
extern std::mutex currentFileLock;

// GUI thread only: 1 while no page slides.
extern int slideIdle;
// 1 while no quarantine-list refresher runs.
extern std::atomic<int> quarantineListIdle;
// The id of the running update checker or installer thread, 0 when none.
extern std::atomic<std::uint64_t> updateThread;

// From the main window's creation until it closes. The GUI thread may enter
// them again. The window can close in a handler nested inside one that holds a
// lock, so such a handler keeps its own reference to the lock it holds.
extern std::shared_ptr<std::recursive_mutex> countersLock;
extern std::shared_ptr<std::recursive_mutex> queueLock;
extern std::shared_ptr<std::recursive_mutex> learnLock;

}  // namespace korvale
