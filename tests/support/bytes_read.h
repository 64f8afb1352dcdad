#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace korvale::test {

// Every byte this process has read so far, through read and pread calls in all
// of its threads (rchar of /proc/self/io): a hole of a sparse file counts as
// much as data, so a file far too large to read costs no disk. -1 when the
// system does not tell.
inline std::int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

}  // namespace korvale::test
