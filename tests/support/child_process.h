#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace korvale::test {

// How a child process ended: its exit status, or 1000 + the signal that ended
// it. Nothing when it has not ended within `limit`; it is then killed and
// reaped, so no test leaves a process behind.
std::optional<int> waitForChild(pid_t pid, std::chrono::steady_clock::duration limit);

}  // namespace korvale::test
