#pragma once

#include <functional>
#include <string>
#include <vector>

// Folder walks as the system does them: the scan's and the learning commands'.
namespace korvale::platform {

struct FolderLevel {
  bool listed = false;               // false: missing, not a folder, no access, or a pseudo file system
  std::vector<std::string> files;    // names of regular files (also through a link), in readdir order
  std::vector<std::string> folders;  // names of real subfolders, without "." and "..", in readdir order
};

enum class FolderLink { Follow, Refuse };

// Lists one level of `folder` for a walk. Only regular files count as files: FIFOs, sockets and
// devices can block or never end. Links to folders are neither files nor
// folders, so a walk never loops. A folder on a pseudo file system (proc,
// sysfs, …; told by its file-system type, not by its path) is not listed.
// With FolderLink::Refuse a `folder` that is itself a link is not listed.
// A folder deeper than the system's path limit is listed like any other.
FolderLevel listFolderLevel(const std::string& folder, FolderLink link = FolderLink::Refuse);

// `folder` and `name` joined by one "/" ("/" + "etc" gives "/etc").
std::string joinPath(const std::string& folder, const std::string& name);

// A file that walkFolderTree reached.
struct WalkedFile {
  // The full path: the root, the folders below it and the name, joined by "/".
  // It may be longer than the system's path limit.
  const std::string& path;
  // A path by which the file opens while the callback runs: `path` itself, or
  // for a path beyond the limit one through the walk's open handle of the
  // file's folder. Once the callback has returned, OpenablePath makes one.
  const std::string& openablePath;
};

// Walks `root` breadth-first: the files of a folder (as listFolderLevel counts
// them) in listing order before anything below it, then its subfolders in the
// order of a second listing made after its files, level by level. The root is followed when it is a link; below
// it links to folders are not walked, and pseudo file systems are never
// entered. Each folder is opened through its parent's open handle, so a folder
// deeper than the system's path limit is walked like any other; a folder that
// cannot be opened or listed adds nothing.
//
// `onFile` is called for each file and returns false to end the walk;
// `keepWalking`, when given, is asked before each folder below the root is
// opened and ends the walk when it answers false. Returns false when either ended it.
bool walkFolderTree(const std::string& root, const std::function<bool(const WalkedFile&)>& onFile,
                    const std::function<bool()>& keepWalking = {});

}  // namespace korvale::platform
