#include "platform/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/file_io.h"

namespace korvale::platform {
namespace {

std::mutex heldMutex;
std::multimap<std::string, int> held;  // path → locked descriptor; under heldMutex

// Whether the open file holds exactly `data`, read to its end.
bool holdsExactly(int fd, std::string_view data) {
  std::vector<char> buffer(64 << 10);
  std::size_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == data.size();
    const auto got = static_cast<std::size_t>(n);
    if (got > data.size() - at || std::memcmp(buffer.data(), data.data() + at, got) != 0) return false;
    at += got;
  }
}

// Whether the file open as `fd`, found at `path` itself, already is what
// writing `image` there would make of it. A rewrite keeps the file's mode, and
// its owner where root writes it; any other user's rewrite makes the file that
// user's. So it qualifies when it holds exactly these bytes and is a regular
// file of the program's user (of anyone for root): not a link, which the write
// would follow to a file elsewhere, nor another user's file, which that user
// could change under the loaded library.
bool alreadyHolds(const std::string& path, int fd, std::string_view image) {
  struct stat opened {}, named {};
  if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0) return false;
  if (!S_ISREG(named.st_mode) || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return false;
  if (opened.st_uid != geteuid() && geteuid() != 0) return false;
  return static_cast<std::uint64_t>(opened.st_size) == image.size() && holdsExactly(fd, image);
}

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

bool putLibraryFile(const std::string& path, std::string_view image) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno != ENOENT) return false;
  // Held exclusively while the new file goes into place, so no copy can mark
  // the old one in use in between; a copy that loads later gets the new file.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  bool done = (fd >= 0 && alreadyHolds(path, fd, image)) || replaceFile(path, image);
  if (fd >= 0) close(fd);
  return done;
}

}  // namespace korvale::platform
