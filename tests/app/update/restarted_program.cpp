// Stands in for the new version of the program in the update test: it writes
// the path it was started from into "restarted.txt" beside its own file, and
// on a second line whether the engine libraries there and the folder itself
// are free, as the real program needs them to be when it writes the libraries
// out at its start and takes the folder for its run. What the old program, or
// anything it started, still holds is named instead.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool inUse(const std::string& library) {
  int fd = open(library.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace

int main() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0) return 1;
  std::string self(buffer, static_cast<std::size_t>(length));
  std::string folder = self.substr(0, self.rfind('/'));
  std::string libraries = "free";
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) {
    if (inUse(folder + "/" + name)) libraries = std::string("in use: ") + name;
  }
  if (inUse(folder)) libraries = "in use: the run folder";
  // Whole or not at all: the test reads it as soon as it is there.
  std::ofstream(folder + "/restarted.part") << self << "\n" << libraries;
  return std::rename((folder + "/restarted.part").c_str(), (folder + "/restarted.txt").c_str()) == 0 ? 0 : 1;
}
