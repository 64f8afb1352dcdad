/*
 * Runs test steps with an ordinary user's rights. asOrdinaryUser forks a child that, when the test
 * runs as root, drops its groups and switches group and then user to OrdinaryUser before running
 * the body. withOrdinaryUsersFileRights changes only the ids used for file access checks and
 * restores them afterwards. handToOrdinaryUser chowns a path and opens search permission on the
 * folders above it.
 */
#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/run_directory.h"
#include "tests/support/child_process.h"

namespace korvale::test {

int asOrdinaryUser(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    // setgid has to come before setuid, since once the user id changes the process may no longer
    // change its group. Exit status 125 marks this failure.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(OrdinaryUser) != 0 || setuid(OrdinaryUser) != 0))
      _exit(125);
    _exit(body());
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start a child process";
    return -1;
  }
  std::optional<int> status = waitForChild(pid, std::chrono::minutes(1));
  if (!status) {
    ADD_FAILURE() << "the ordinary user's step did not end within a minute";
    return -1;
  }
  // A status of 1000 or more means a signal ended the child, and the status minus 1000 is its
  // number.
  if (*status >= 1000) {
    ADD_FAILURE() << "the ordinary user's step ended by signal " << *status - 1000;
    return -1;
  }
  if (*status == 125) ADD_FAILURE() << "cannot take an ordinary user's rights";
  return *status;
}

int withOrdinaryUsersFileRights(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  const gid_t group = static_cast<gid_t>(setfsgid(OrdinaryUser));
  const uid_t user = static_cast<uid_t>(setfsuid(OrdinaryUser));
  // An id that cannot be set answers the one in effect.
  const bool given = static_cast<unsigned>(setfsuid(static_cast<uid_t>(-1))) == OrdinaryUser &&
                     static_cast<unsigned>(setfsgid(static_cast<gid_t>(-1))) == OrdinaryUser;
  const int answer = given ? body() : -1;
  setfsuid(user);
  setfsgid(group);
  if (!given) ADD_FAILURE() << "cannot take an ordinary user's rights to files";
  return answer;
}

void handToOrdinaryUser(const std::string& path) {
  if (geteuid() == 0 && chown(path.c_str(), OrdinaryUser, OrdinaryUser) != 0) ADD_FAILURE() << "cannot hand over " << path;
  const std::string top = platform::programFolder();
  // The walk climbs while the folder is still longer than the program folder. For example,
  // top/a/b/file gives chmod on top/a/b, then top/a, then top.
  for (std::string folder = path; folder.size() > top.size() && folder.rfind(top, 0) == 0;) {
    folder = folder.substr(0, folder.rfind('/'));
    struct stat st {};
    // Only search permission for group and others is added; every other mode bit is kept.
    if (stat(folder.c_str(), &st) == 0) chmod(folder.c_str(), (st.st_mode & 07777) | S_IXGRP | S_IXOTH);
  }
}

}  // namespace korvale::test
