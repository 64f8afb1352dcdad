#include "platform/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/file_io.h"

namespace korvale::platform {
namespace {

std::mutex heldMutex;
std::multimap<std::string, int> held;  // path → locked descriptor; under heldMutex

}  // namespace

bool holdInUse(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  std::lock_guard lock(heldMutex);
  held.emplace(path, fd);
  return true;
}

void releaseInUse(const std::string& path) {
  std::lock_guard lock(heldMutex);
  auto found = held.find(path);
  if (found == held.end()) return;
  close(found->second);  // closing drops the lock
  held.erase(found);
}

bool replaceFileNotInUse(const std::string& path, std::string_view data) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno != ENOENT) return false;
  // Held exclusively while the new file goes into place, so no copy can mark
  // the old one in use in between; a copy that loads later gets the new file.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  bool written = replaceFile(path, data);
  if (fd >= 0) close(fd);
  return written;
}

}  // namespace korvale::platform
