#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <memory>

#include "platform/long_path.h"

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

// Lists the open folder `fd`, which stays open. False when it cannot be
// listed or lies on a pseudo file system.
bool listOpenFolder(int fd, FolderLevel& listing) {
  if (isPseudoFileSystem(fd)) return false;
  // The listing reads through a copy of the handle, which the walk keeps for
  // the folder's subfolders.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return false;
  }
  // The copy shares its reading position with the walk's handle: a second
  // listing of the same folder starts at its beginning again.
  rewinddir(dir);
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
  return true;
}

// Folder handles a walk keeps open at most for subfolders still waiting:
// further folders wait with their paths alone.
constexpr std::size_t HeldFolderLimit = 64;

// An open folder whose subfolders wait in the walk's queue; closed when the
// last of them has been opened.
class HeldFolder {
 public:
  HeldFolder(int fd, std::size_t& held) : fd_(fd), held_(held) { ++held_; }
  ~HeldFolder() {
    close(fd_);
    --held_;
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::size_t& held_;
};

struct PendingFolder {
  std::shared_ptr<HeldFolder> parent;  // null when the walk could not keep the parent open
  std::string path;
  std::size_t nameAt;  // where the folder's own name begins in `path`
};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens a subfolder that the walk found; refused when it has since become a link.
int openPending(const PendingFolder& folder) {
  if (folder.parent) return openat(folder.parent->fd(), folder.path.c_str() + folder.nameAt, FolderFlags | O_NOFOLLOW);
  return openLongPath(folder.path, FolderFlags | O_NOFOLLOW);
}

bool visitFiles(int fd, const std::string& folder, const std::vector<std::string>& names,
                const std::function<bool(const WalkedFile&)>& onFile) {
  for (const std::string& name : names) {
    const std::string path = joinPath(folder, name);
    const std::string openable = opensByName(path) ? path : pathThroughHandle(fd, name);
    if (!onFile(WalkedFile{path, openable})) return false;
  }
  return true;
}

}  // namespace

FolderLevel listFolderLevel(const std::string& folder, FolderLink link) {
  FolderLevel listing;
  if (folder.empty()) return listing;
  const int fd = openLongPath(folder, FolderFlags | (link == FolderLink::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) return listing;
  if (!listOpenFolder(fd, listing)) listing = FolderLevel{};
  close(fd);
  return listing;
}

bool walkFolderTree(const std::string& root, const std::function<bool(const WalkedFile&)>& onFile,
                    const std::function<bool()>& keepWalking) {
  std::size_t held = 0;
  std::deque<PendingFolder> pending;
  std::string folder = root;
  // The root is what the user chose, even through a link.
  int fd = root.empty() ? -1 : openLongPath(root, FolderFlags);
  for (;;) {
    if (fd >= 0) {
      FolderLevel listing;
      bool listed = listOpenFolder(fd, listing);
      if (listed && !visitFiles(fd, folder, listing.files, onFile)) {
        close(fd);
        return false;
      }
      // The subfolders come from a second listing, made once the folder's own
      // files are handed out: a walk that takes its time over the files (the
      // learning commands pause after each) still finds a subfolder made meanwhile.
      if (listed && !listing.files.empty()) {
        listing = FolderLevel{};
        listed = listOpenFolder(fd, listing);
      }
      std::shared_ptr<HeldFolder> handle;
      if (listed && !listing.folders.empty() && held < HeldFolderLimit) {
        handle = std::make_shared<HeldFolder>(fd, held);
      } else {
        close(fd);
      }
      for (const std::string& name : listing.folders) {
        std::string path = joinPath(folder, name);
        const std::size_t nameAt = path.size() - name.size();
        pending.push_back({handle, std::move(path), nameAt});
      }
    }
    if (pending.empty()) return true;
    if (keepWalking && !keepWalking()) return false;
    PendingFolder next = std::move(pending.front());
    pending.pop_front();
    fd = openPending(next);
    folder = std::move(next.path);
  }
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace korvale::platform
