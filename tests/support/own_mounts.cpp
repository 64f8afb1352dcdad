#include "tests/support/own_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/child_process.h"

namespace korvale::test {
namespace {

std::string failed(const std::string& step) { return step + ": " + std::strerror(errno); }

bool writeText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// An ordinary user's own user namespace: without its ids mapped, the user
// would be nobody there and could make no file even on its own tmpfs.
std::string enterUserNamespace() {
  const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed(MountPrivilege);
  if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", uid + " " + uid + " 1") ||
      !writeText("/proc/self/gid_map", gid + " " + gid + " 1"))
    return failed("cannot map the user's own ids in its user namespace");
  return "";
}

}  // namespace

std::string enterMountNamespace() {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return failed("root cannot make a mount namespace");
  } else if (std::string refused = enterUserNamespace(); !refused.empty()) {
    return refused;
  }
  // Mounts made here stay here, and none made outside from now on comes in.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("cannot make the mounts private");
  return "";
}

std::string mountTmpfs(const std::string& folder, std::uintmax_t size) {
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0)
    return failed("cannot mount a tmpfs on " + folder);
  return "";
}

bool fillFileSystem(const std::string& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(64 << 10, 'f');
  std::size_t piece = block.size();
  while (piece > 0) {
    ssize_t n = write(fd, block.data(), piece);
    if (n >= 0 || errno == EINTR) continue;
    if (errno != ENOSPC) break;
    piece /= 2;  // smaller pieces take what room a larger one left
  }
  return close(fd) == 0 && piece == 0;
}

int onFileSystemOfSize(const std::string& place, std::size_t size, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string refused = enterMountNamespace();
    if (refused.empty()) refused = mountTmpfs(place, size);
    if (refused.empty()) _exit(body());
    std::fprintf(stderr, "%s\n", refused.c_str());
    _exit(100);
  }
  std::optional<int> status = waitForChild(pid, std::chrono::minutes(1));
  EXPECT_TRUE(status) << "the child never ended";
  return status.value_or(-1);
}

}  // namespace korvale::test
