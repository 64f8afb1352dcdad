#include "tests/support/mount_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace korvale::test
