/*
 * Finds the folder that holds a path by cutting at its last slash, and fsyncs a folder through a
 * read-only handle so its entries reach the disk.
 */
#include "platform/folder_of.h"

#include <fcntl.h>
#include <unistd.h>

namespace korvale::platform {

std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace korvale::platform
