#pragma once

#include <deque>
#include <string>

namespace korvale::app {

// A scan job's queued paths, in the order they were queued. Each folder's path
// is kept once for all of its queued files, and the names of a folder are given
// up as soon as its last queued file has been taken, so a queued file costs
// little more than its name and a handed-over one nothing.
class PathQueue {
 public:
  // Queues the file `name` of `folder`.
  void push(const std::string& folder, const std::string& name);
  // The first path not taken yet, which the queue gives up. The queue must not be empty.
  std::string take();
  bool empty() const { return folders_.empty(); }

 private:
  struct Folder {
    std::string path;
    std::string names;     // each name followed by a zero byte, which no file name holds
    std::size_t next = 0;  // where the first name not taken yet begins
  };
  std::deque<Folder> folders_;
};

}  // namespace korvale::app
