/*
 * Walks a folder tree breadth-first, keeping a queue of folders still to be listed and handing
 * each file's joined path to `visit`, which can stop the walk.
 */
#include "app/definitions/learning_walk.h"

#include <deque>

#include "platform/folder_walk.h"

namespace korvale::app {

void walkFiles(const std::string& root, const std::function<bool(const std::string& path)>& visit) {
  std::deque<std::string> pendingFolders;
  std::string folder = root;
  platform::FolderLink link = platform::FolderLink::Follow;
  for (;;) {
    platform::FolderLevel level = platform::listFolderLevel(folder, link);
    // Only the root's own listing follows a link; every level after it refuses links.
    link = platform::FolderLink::Refuse;
    for (const std::string& name : level.files)
      if (!visit(platform::joinPath(folder, name))) return;
    for (const std::string& name : level.folders) pendingFolders.push_back(platform::joinPath(folder, name));
    // The walk ends once the queue is empty after a level.
    if (pendingFolders.empty()) return;
    folder = std::move(pendingFolders.front());
    pendingFolders.pop_front();
  }
}

}  // namespace korvale::app
