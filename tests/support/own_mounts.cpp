#include "tests/support/own_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "tests/support/child_process.h"

namespace korvale::test {

namespace {

bool writeText(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// Without maps the user's ids mean no one in the namespace, and no file can
// be made there. The groups must be fixed before a group map may be written.
bool enterOwnUserNamespace() {
  const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/setgroups", "deny") &&
         writeText("/proc/self/uid_map", uid + " " + uid + " 1") &&
         writeText("/proc/self/gid_map", gid + " " + gid + " 1");
}

}  // namespace

bool enterOwnMountNamespace() {
  // Mounts made here stay here: the propagation from the parent's namespace is cut first.
  return (unshare(CLONE_NEWNS) == 0 || enterOwnUserNamespace()) &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountFileSystemOfSize(const std::string& place, std::uint64_t size) {
  const std::string options = "size=" + std::to_string(size);
  return mount("tmpfs", place.c_str(), "tmpfs", 0, options.c_str()) == 0;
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
    bool mounted = enterOwnMountNamespace() && mountFileSystemOfSize(place, size);
    _exit(mounted ? body() : 100);
  }
  std::optional<int> status = waitForChild(pid, std::chrono::minutes(1));
  EXPECT_TRUE(status) << "the child never ended";
  return status.value_or(-1);
}

}  // namespace korvale::test
