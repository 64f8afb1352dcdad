#include "tests/support/own_mounts.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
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
// `namespaces` are made with it, and belong to it.
std::string enterUserNamespace(int namespaces) {
  const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  if (unshare(CLONE_NEWUSER | namespaces) != 0) return failed(MountPrivilege);
  if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", uid + " " + uid + " 1") ||
      !writeText("/proc/self/gid_map", gid + " " + gid + " 1"))
    return failed("cannot map the user's own ids in its user namespace");
  return "";
}

// The mount namespace, and any other `namespaces`, of the calling process's own.
std::string enterNamespaces(int namespaces) {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS | namespaces) != 0) return failed("root cannot make namespaces of its own");
  } else if (std::string refused = enterUserNamespace(CLONE_NEWNS | namespaces); !refused.empty()) {
    return refused;
  }
  // Mounts made here stay here, and none made outside from now on comes in.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("cannot make the mounts private");
  return "";
}

// A new network namespace has its loopback interface down.
std::string bringLoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed("no socket to set the loopback interface up with");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  std::string refused = up ? "" : failed("cannot set the loopback interface up");
  close(fd);
  return refused;
}

// Runs `setUp` and then `body` in a forked child, as onFileSystemOfSize says.
int inChild(const std::function<std::string()>& setUp, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string refused = setUp();
    if (refused.empty()) _exit(body());
    std::fprintf(stderr, "%s\n", refused.c_str());
    _exit(100);
  }
  std::optional<int> status = waitForChild(pid, std::chrono::minutes(1));
  EXPECT_TRUE(status) << "the child never ended";
  return status.value_or(-1);
}

}  // namespace

std::string enterMountNamespace() { return enterNamespaces(0); }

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
  return inChild(
      [&] {
        std::string refused = enterMountNamespace();
        return refused.empty() ? mountTmpfs(place, size) : refused;
      },
      body);
}

int onOwnNetwork(const std::function<int()>& body) {
  return inChild(
      [] {
        std::string refused = enterNamespaces(CLONE_NEWNET);
        return refused.empty() ? bringLoopbackUp() : refused;
      },
      body);
}

}  // namespace korvale::test
