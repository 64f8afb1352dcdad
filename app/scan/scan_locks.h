#pragma once

#include <mutex>

// The locks of a scan. Re-entrant, as the GUI thread enters countersLock again
// in nested file evaluations.
namespace korvale::app {

extern std::recursive_mutex countersLock;  // the counters and the current file the per-file verdict writes
extern std::recursive_mutex queueLock;     // a job's queue and its total
extern std::recursive_mutex learnLock;     // the learning engine's calls during a scan

}  // namespace korvale::app
