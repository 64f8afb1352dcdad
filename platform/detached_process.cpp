#include "platform/detached_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace korvale::platform {

namespace {

constexpr int ReportFd = 3;

// In the started process, before exec: only async-signal-safe calls.
[[noreturn]] void becomeDetached(const char* program, char* const* argv, int report) {
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || dup2(report, ReportFd) < 0 ||
      fcntl(ReportFd, F_SETFD, FD_CLOEXEC) < 0)
    _exit(127);
  close_range(ReportFd + 1, ~0U, 0);
  execv(program, argv);
  int error = errno;
  ssize_t written = ::write(ReportFd, &error, sizeof error);
  (void)written;
  _exit(127);
}

}  // namespace

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The report pipe closes at a successful exec and carries errno otherwise.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t middle = fork();
  if (middle == 0) {
    // The middle process leaves at once, so the started one belongs to no one here.
    if (setsid() < 0) _exit(127);
    pid_t started = fork();
    if (started == 0) becomeDetached(program.c_str(), argv.data(), report[1]);
    _exit(started < 0 ? 127 : 0);
  }
  ::close(report[1]);
  int status = 0;
  bool forked = middle > 0 && waitpid(middle, &status, 0) == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  return forked && got == 0;
}

}  // namespace korvale::platform
