#include "app/scan/path_queue.h"

#include "platform/folder_walk.h"

namespace korvale::app {

void PathQueue::push(const std::string& folder, const std::string& name) {
  if (folders_.empty() || folders_.back().path != folder) {
    // The folder before is complete: its names need no room to grow any more.
    if (!folders_.empty()) folders_.back().names.shrink_to_fit();
    folders_.push_back(Folder{folder, {}, 0});
  }
  folders_.back().names.append(name).push_back('\0');
}

std::string PathQueue::take() {
  Folder& front = folders_.front();
  std::size_t end = front.names.find('\0', front.next);
  std::string path = platform::joinPath(front.path, front.names.substr(front.next, end - front.next));
  front.next = end + 1;
  if (front.next == front.names.size()) folders_.pop_front();
  return path;
}

}  // namespace korvale::app
