/*
 * Defines the program-wide state declared in program_state.h. Everything starts empty, zero or
 * null, so the start-up creates the three locks before anyone takes them.
 */
#include "app/core/program_state.h"

namespace korvale {

std::vector<QuarantineEntry> quarantineEntries;
std::unique_ptr<platform::ui::PopupMenu> resultMenu;
std::vector<std::string> driveList;
std::vector<std::string> ScanRoots;
Md5Text ownMd5;
std::string currentFile;
std::mutex currentFileLock;
int slideIdle = 0;
std::atomic<int> quarantineListIdle{0};
std::atomic<std::uint64_t> updateThread{0};
std::shared_ptr<std::recursive_mutex> countersLock;
std::shared_ptr<std::recursive_mutex> queueLock;
std::shared_ptr<std::recursive_mutex> learnLock;

}  // namespace korvale
