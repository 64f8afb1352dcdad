#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace korvale::test {

// A fresh folder under the run directory, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void writeFile(const std::string& path, std::string_view data);
std::string readFile(const std::string& path);
// Deterministic pseudo-random bytes.
std::string randomBytes(std::size_t count, std::uint32_t seed);
void removeTree(const std::string& path);
// Content as a failing test shows it: itself when short, else its size and a
// digest, so that a difference in megabytes reads in one line.
std::string contentSummary(std::string_view content);
// Every entry of a folder by name, with the summary of each file's content
// (links are read through; folders and others hold "").
std::map<std::string, std::string> folderContent(const std::string& folder);
// What a folder holds, every level down, as paths below it (nothing for a missing folder).
std::set<std::string> folderTree(const std::string& folder);

}  // namespace korvale::test
