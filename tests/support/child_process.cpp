/*
 * Waits on forked children with a deadline, and runs a function in a forked child under a file
 * size limit, reusing that same wait to collect its outcome.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace korvale::test {

std::optional<int> waitForChild(pid_t pid, std::chrono::steady_clock::duration limit) {
  using Clock = std::chrono::steady_clock;
  int status = 0;
  // waitpid with WNOHANG answers 0 while the child still runs, so the loop polls every millisecond
  // until the child has been reaped or the deadline passes.
  for (auto until = Clock::now() + limit; waitpid(pid, &status, WNOHANG) == 0;) {
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      // Reaps the killed child so that it leaves no zombie behind.
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::optional<int> runWithFileSizeLimit(std::uint64_t limit, AtSizeLimit end, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    const rlimit fileSize{limit, RLIM_INFINITY};
    // Status 125 tells the parent that the limit could not be set, apart from whatever status the
    // body returns.
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) std::_Exit(125);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child.
    signal(SIGXFSZ, end == AtSizeLimit::Killed ? SIG_DFL : SIG_IGN);
    std::_Exit(body());
  }
  return waitForChild(pid, std::chrono::minutes(1));
}

}  // namespace korvale::test
