#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace korvale::test {

std::optional<int> waitForChild(pid_t pid, std::chrono::steady_clock::duration limit) {
  using Clock = std::chrono::steady_clock;
  int status = 0;
  for (auto until = Clock::now() + limit; waitpid(pid, &status, WNOHANG) == 0;) {
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace korvale::test
