#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace korvale::app {

// A scan job's queued paths, in the order they were queued. The folder part of
// a run of paths (up to and with the last "/") is kept once for all of them,
// and a folder's names are given up as soon as its last queued file has been
// taken, so a queued file costs little more than its name and a handed-over
// one nothing.
class PathQueue {
 public:
  void push(std::string_view path);
  // The first path not taken yet, which the queue gives up. The queue must not be empty.
  std::string take();
  bool empty() const { return folders_.empty(); }

 private:
  struct Folder {
    std::string path;      // with its last "/"
    std::string names;     // each name followed by a zero byte, which no path holds
    std::size_t next = 0;  // where the first name not taken yet begins
  };
  std::deque<Folder> folders_;
};

}  // namespace korvale::app
