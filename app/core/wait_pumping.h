#pragma once

#include <cstdint>

namespace korvale {

enum WaitUnit : std::int32_t { Milliseconds = 0, Microseconds = 1, Seconds = 2, Minutes = 3, Hours = 4, Days = 5 };

// Waits `count` units while the calling thread keeps dispatching its window
// messages: on the GUI thread other handlers run inside the wait, on a worker
// it is a plain delay. A count of 0 or below waits no time; an unknown unit
// counts as milliseconds.
void waitPumping(std::int32_t count, std::int32_t unit);

}  // namespace korvale

// The program's export through which an engine dispatches the GUI thread's
// pending window messages while it waits (found by name in the program). A
// scan's file read also holds in it while its scan is paused (engine_call.h).
extern "C" __attribute__((visibility("default"))) void dispatchPendingWindowMessages();

// The program's export through which an engine learns that the program asks
// its running call to end: nonzero once the program has begun to end (its main
// window has closed), and for a call made for a scan (a file read, a cloud
// lookup) once its scan is stopped; a wait for an outside party should then
// give up (found by name in the program).
extern "C" __attribute__((visibility("default"))) int hostAsksCallToEnd();
