/*
 * Opens paths past PATH_MAX by walking them folder by folder with openat. Each folder reached is
 * held as an O_PATH handle and closed once the next is open. OpenablePath keeps one folder handle
 * while it lives and names the file through /proc/self/fd.
 */
#include "platform/long_path.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <unistd.h>

namespace korvale::platform {

namespace {

// Strictly below, since PATH_MAX counts the terminating zero byte.
bool withinLimit(std::size_t length) { return length < PATH_MAX; }

}  // namespace

bool opensByName(const std::string& path) { return withinLimit(path.size()); }

std::string pathThroughHandle(int folderHandle, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(folderHandle) + "/" + name;
}

int openLongPath(const std::string& path, int flags) {
  if (opensByName(path)) return open(path.c_str(), flags);
  int folder = AT_FDCWD;
  std::size_t at = 0;
  // Each piece ends before a "/" at most PATH_MAX - 1 bytes past `at`, so it fits with its zero
  // byte.
  while (path.size() - at >= PATH_MAX) {
    // The longest piece below the limit that ends at a "/".
    const std::size_t cut = path.rfind('/', at + PATH_MAX - 1);
    // An empty piece between two slashes, or a name too long, ends the walk; a slash at 0 stands
    // for the root.
    if (cut == std::string::npos || cut < at || (cut == at && at != 0)) {
      if (folder != AT_FDCWD) close(folder);
      return -1;  // one name longer than the limit
    }
    const std::string piece = cut == 0 ? "/" : path.substr(at, cut - at);
    const int next = openat(folder, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder != AT_FDCWD) close(folder);
    if (next < 0) return -1;
    folder = next;
    at = cut + 1;
  }
  // A path ending in "/" leaves nothing after it, so the folder itself opens as ".".
  const std::string rest = at < path.size() ? path.substr(at) : ".";
  const int fd = openat(folder, rest.c_str(), flags);
  if (folder != AT_FDCWD) close(folder);
  return fd;
}

OpenablePath::OpenablePath(const std::string& path, std::size_t room) : path_(path) {
  if (withinLimit(path.size() + room)) return;
  const std::size_t slash = path.rfind('/');
  // A path without a "/", or with only the root's, has no folder to hold and stays as given.
  if (slash == std::string::npos || slash == 0) return;
  folder_ = openLongPath(path.substr(0, slash), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ >= 0) path_ = pathThroughHandle(folder_, path.substr(slash + 1));
}

OpenablePath::~OpenablePath() {
  if (folder_ >= 0) close(folder_);
}

}  // namespace korvale::platform
