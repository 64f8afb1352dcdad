#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvale::test {

// How a child process ended: its exit status, or 1000 + the signal that ended
// it. Nothing when it has not ended within `limit`; it is then killed and
// reaped, so no test leaves a process behind.
std::optional<int> waitForChild(pid_t pid, std::chrono::steady_clock::duration limit);

// How a write that passes the file size limit ends: killed by the limit's
// signal in the middle of the write, as a kill at that moment would end it,
// or with the write failing part-way, as on a full disk.
enum class AtSizeLimit { Killed, WriteFails };

// Runs `body` in a forked child whose files may grow to `limit` bytes, and
// waits for it, a minute at most: its exit status as waitForChild gives it
// (1000 + SIGXFSZ when the limit killed it).
std::optional<int> runWithFileSizeLimit(std::uint64_t limit, AtSizeLimit end, const std::function<int()>& body);

}  // namespace korvale::test
