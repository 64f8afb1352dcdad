#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
  for (const auto& entry : listFolder(folder)) {
    std::string path = folder + "/" + entry.name;
    if (entry.kind == FolderEntry::Folder) removeFolderTree(path);
    else unlink(path.c_str());
  }
  return rmdir(folder.c_str()) == 0;
}

bool moveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  auto content = readWholeFile(from);
  if (!content || !replaceFile(to, *content)) return false;
  return removeFile(from);
}

}  // namespace korvale::platform
