#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/run_directory.h"

namespace korvale::test {

int asOrdinaryUser(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(OrdinaryUser) != 0 || setuid(OrdinaryUser) != 0))
      _exit(125);
    _exit(body());
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start a child process";
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the ordinary user's step did not end within a minute";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << "the ordinary user's step ended by signal " << WTERMSIG(status);
    return -1;
  }
  if (WEXITSTATUS(status) == 125) ADD_FAILURE() << "cannot take an ordinary user's rights";
  return WEXITSTATUS(status);
}

void handToOrdinaryUser(const std::string& path) {
  if (geteuid() == 0 && chown(path.c_str(), OrdinaryUser, OrdinaryUser) != 0) ADD_FAILURE() << "cannot hand over " << path;
  const std::string top = platform::programFolder();
  for (std::string folder = path; folder.size() > top.size() && folder.rfind(top, 0) == 0;) {
    folder = folder.substr(0, folder.rfind('/'));
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) chmod(folder.c_str(), (st.st_mode & 07777) | S_IXGRP | S_IXOTH);
  }
}

}  // namespace korvale::test
