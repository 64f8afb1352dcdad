#include "app/scan/path_queue.h"

namespace korvale::app {

void PathQueue::push(std::string_view path) {
  const std::size_t split = path.rfind('/') + 1;  // 0 when there is no "/"
  const std::string_view folder = path.substr(0, split), name = path.substr(split);
  if (folders_.empty() || folders_.back().path != folder) {
    // The folder before is complete: its names need no room to grow any more.
    if (!folders_.empty()) folders_.back().names.shrink_to_fit();
    folders_.push_back(Folder{std::string(folder), {}, 0});
  }
  folders_.back().names.append(name).push_back('\0');
}

std::string PathQueue::take() {
  Folder& front = folders_.front();
  const std::size_t end = front.names.find('\0', front.next);
  std::string path = front.path;
  path.append(front.names, front.next, end - front.next);
  front.next = end + 1;
  if (front.next == front.names.size()) folders_.pop_front();
  return path;
}

}  // namespace korvale::app
