#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvale::test {

// A chain of nested folders whose full paths pass the system's path limit,
// with one file in each folder (and one beside the chain's top). Made and
// removed through open folder handles, as the system opens no such path by
// name; removed with everything in it when the object goes.
class DeepTree {
 public:
  // `levels` folders of `nameLength`-byte names below `root` (which must
  // exist); the file of level i (0 beside the top folder) holds content(i).
  DeepTree(const std::string& root, int levels, std::size_t nameLength,
           const std::function<std::string(int level)>& content);
  ~DeepTree();
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  // The full paths of the files, from the top level down.
  const std::vector<std::string>& files() const { return files_; }
  // The full path of the deepest folder.
  const std::string& deepestFolder() const { return deepest_; }

 private:
  std::string root_;
  std::string name_;
  std::string fileName_ = "file.exe";
  std::vector<std::string> files_;
  std::string deepest_;
};

}  // namespace korvale::test
