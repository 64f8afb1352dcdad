// Stands in for the new version of the program in the update test: it writes
// the path it was started from into "restarted.txt" beside its own file.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0) return 1;
  std::string self(buffer, static_cast<std::size_t>(length));
  std::string folder = self.substr(0, self.rfind('/'));
  // Whole or not at all: the test reads it as soon as it is there.
  std::ofstream(folder + "/restarted.part") << self;
  return std::rename((folder + "/restarted.part").c_str(), (folder + "/restarted.txt").c_str()) == 0 ? 0 : 1;
}
