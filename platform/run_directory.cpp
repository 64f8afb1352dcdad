/*
 * Reads the program's path from the /proc/self/exe link and derives its folder from that path.
 */
#include "platform/run_directory.h"

#include <unistd.h>

#include <vector>

namespace korvale::platform {

std::string programFile() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink does not report truncation, so a result that fills the buffer is taken as cut short
    // and read again with twice the room.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string programFolder() {
  std::string file = programFile();
  std::string::size_type slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool enterFolder(const std::string& folder) {
  return chdir(folder.empty() ? "/" : folder.c_str()) == 0;
}

}  // namespace korvale::platform
