/*
 * Locks a file on construction and unlocks it on destruction: as root it sets the file-system
 * immutable flag through ioctl, and otherwise it removes write permission from the file and its
 * folder.
 */
#include "tests/support/locked_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvale::test {

LockedFile::LockedFile(const std::string& path)
    : path_(path), folder_(path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'))) {
  if (geteuid() == 0) {
    immutable_ = setImmutable(true);
    locked_ = immutable_;
  } else {
    locked_ = chmod(path_.c_str(), 0444) == 0 && chmod(folder_.c_str(), 0555) == 0;
  }
}

LockedFile::~LockedFile() {
  if (immutable_) {
    setImmutable(false);
  } else if (geteuid() != 0) {
    // Fixed modes are restored, not the ones the file and folder had before.
    chmod(folder_.c_str(), 0755);
    chmod(path_.c_str(), 0644);
  }
}

bool LockedFile::setImmutable(bool on) const {
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace korvale::test
