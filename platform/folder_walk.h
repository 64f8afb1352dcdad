#pragma once

#include <string>
#include <vector>

// One level of a folder, as the folder walks of the system see it.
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
FolderLevel listFolderLevel(const std::string& folder, FolderLink link = FolderLink::Refuse);

// `folder` and `name` joined by one "/" ("/" + "etc" gives "/etc").
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace korvale::platform
