/*
 * Builds and removes a folder chain too deep to name by full path, moving one openat at a time so
 * that each call uses only a short relative name. The constructor writes a file at each level
 * before it goes down, and the destructor opens the chain again from the root down, then unlinks
 * it from the bottom up.
 */
#include "tests/support/deep_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvale::test {

namespace {

// O_NOFOLLOW keeps a symbolic link in the chain from being followed.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Creates or truncates the file relative to an open folder handle and writes it in one call; a
// short write fails the test.
void writeAt(int folder, const std::string& name, const std::string& content) {
  const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
}

}  // namespace

DeepTree::DeepTree(const std::string& root, int levels, std::size_t nameLength,
                   const std::function<std::string(int level)>& content)
    : root_(root), name_(nameLength, 'd') {
  int folder = open(root.c_str(), FolderFlags);
  if (folder < 0) {
    ADD_FAILURE() << "cannot open " << root;
    return;
  }
  std::string path = root;
  for (int level = 0; level <= levels; ++level) {
    writeAt(folder, fileName_, content(level));
    files_.push_back(path + "/" + fileName_);
    // The deepest level gets a file but no subfolder, so levels + 1 files are written in all.
    if (level == levels) break;
    mkdirat(folder, name_.c_str(), 0755);
    const int next = openat(folder, name_.c_str(), FolderFlags);
    // Each parent handle is closed once its child is open, so only one handle is held at a time.
    close(folder);
    if (next < 0) {
      ADD_FAILURE() << "cannot make level " << level + 1;
      return;
    }
    folder = next;
    path += "/" + name_;
  }
  close(folder);
  deepest_ = path;
}

DeepTree::~DeepTree() {
  // Down the chain holding every level open, then up again emptying each.
  std::vector<int> folders;
  int folder = open(root_.c_str(), FolderFlags);
  while (folder >= 0) {
    folders.push_back(folder);
    folder = openat(folder, name_.c_str(), FolderFlags);
  }
  // Works from the deepest handle upward: the deepest folder has no subfolder, so nothing is
  // removed there, and each parent then removes its emptied child; the root itself stays.
  for (std::size_t i = folders.size(); i-- > 0;) {
    unlinkat(folders[i], fileName_.c_str(), 0);
    if (i + 1 < folders.size()) unlinkat(folders[i], name_.c_str(), AT_REMOVEDIR);
    close(folders[i]);
  }
}

}  // namespace korvale::test
