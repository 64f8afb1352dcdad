#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>

namespace korvale::platform {

namespace {

// File systems whose "files" are kernel state: reading them can block, never
// end or change the system. tmpfs (also behind devtmpfs) holds real files.
bool isPseudoFileSystem(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
    case 0x6e736673:  // nsfs
    case 0x50495045:  // pipefs
    case 0x534f434b:  // sockfs
    case 0x09041934:  // anon inode fs
      return true;
    default:
      return false;
  }
}

enum class EntryKind { File, Folder, Other };

EntryKind kindOf(int folderFd, const dirent* entry) {
  unsigned char type = entry->d_type;
  if (type == DT_REG) return EntryKind::File;
  if (type == DT_DIR) return EntryKind::Folder;
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (!S_ISLNK(st.st_mode)) return EntryKind::Other;
    type = DT_LNK;
  }
  if (type == DT_LNK && fstatat(folderFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

}  // namespace

FolderLevel listFolderLevel(const std::string& folder, FolderLink link) {
  FolderLevel listing;
  if (folder.empty()) return listing;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::Refuse ? O_NOFOLLOW : 0);
  int fd = open(folder.c_str(), flags);
  if (fd < 0) return listing;
  if (isPseudoFileSystem(fd)) {
    close(fd);
    return listing;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return listing;
  }
  listing.listed = true;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    switch (kindOf(dirfd(dir), entry)) {
      case EntryKind::File:
        listing.files.emplace_back(entry->d_name);
        break;
      case EntryKind::Folder:
        listing.folders.emplace_back(entry->d_name);
        break;
      case EntryKind::Other:
        break;
    }
  }
  closedir(dir);
  return listing;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace korvale::platform
