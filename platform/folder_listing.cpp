#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/batch_record.h"
#include "platform/file_io.h"

namespace korvale::platform {
namespace {

FolderEntry::Kind kindOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return FolderEntry::Other;
  if (S_ISDIR(st.st_mode)) return FolderEntry::Folder;
  if (S_ISREG(st.st_mode)) return FolderEntry::File;
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return FolderEntry::File;
  return FolderEntry::Other;
}

// Removes one entry of the open folder `parentFd`: a folder with everything in
// it, depth first, anything else (a link to a folder too) as itself. Each
// folder is opened without following a link, relative to its parent, so a
// link never leads the removal out of the tree, even when it replaces a
// folder while the removal runs.
bool removeEntryAt(int parentFd, const std::string& name) {
  int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) return unlinkat(parentFd, name.c_str(), 0) == 0;
    return false;
  }
  // The names first: the folder changes while its entries go.
  std::vector<std::string> names;
  int listing = dup(fd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (dir) {
    while (dirent* entry = readdir(dir)) {
      std::string entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.push_back(std::move(entryName));
    }
    closedir(dir);
  } else if (listing >= 0) {
    close(listing);
  }
  for (const std::string& entryName : names) removeEntryAt(fd, entryName);
  close(fd);
  return unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::vector<FolderEntry> listFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return entries;
  std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({name, kindOf(prefix + name)});
  }
  closedir(dir);
  return entries;
}

bool removeFolderTree(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string::size_type slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return unlink(path.c_str()) == 0;
  if (!S_ISDIR(st.st_mode)) return false;
  int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return false;
  bool removed = removeEntryAt(parentFd, name);
  close(parentFd);
  return removed;
}

void removeReplaceLeftovers(const std::string& folder) {
  finishInterruptedBatches(folder);
  const std::vector<std::string> kept = namesKeptByBatches(folder);
  for (const auto& entry : listFolder(folder)) {
    std::string path = folder + "/" + entry.name;
    if (entry.kind == FolderEntry::File && isReplaceLeftover(entry.name) && !isSymbolicLink(path) &&
        std::find(kept.begin(), kept.end(), path) == kept.end())
      unlink(path.c_str());
  }
}

bool moveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  auto content = readWholeFile(from);
  if (!content || !replaceFile(to, *content)) return false;
  return removeFile(from);
}

}  // namespace korvale::platform
