/*
 * Takes flock on the folder's own descriptor and keeps that descriptor open in a mutex-guarded
 * global, so the lock lasts until the process exits.
 */
#include "platform/run_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

namespace korvale::platform {
namespace {

std::mutex heldMutex;
int held = -1;  // the locked folder's descriptor, never closed; under heldMutex

}  // namespace

bool holdRunFolder(const std::string& folder) {
  std::lock_guard lock(heldMutex);
  if (held >= 0) return true;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Non-blocking: a lock held by another copy makes this fail at once.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held = fd;
  return true;
}

}  // namespace korvale::platform
