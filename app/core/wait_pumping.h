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
// pending window messages while it waits (found by name in the program).
extern "C" __attribute__((visibility("default"))) void dispatchPendingWindowMessages();

// The program's export through which an engine learns that the program has
// begun to end (its main window has closed): nonzero from then on, and a wait
// for an outside party should give up (found by name in the program).
extern "C" __attribute__((visibility("default"))) int programEnding();
