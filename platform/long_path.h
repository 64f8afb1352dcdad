#pragma once

#include <cstddef>
#include <string>

// Paths longer than the system's path limit (PATH_MAX, 4096 bytes), which
// folders nested deeply enough reach. The system refuses to open them by name.
namespace korvale::platform {

// Opens `path` with open(2) `flags`, also when it is longer than the path
// limit: it is then resolved in pieces below the limit, each relative to the
// folder that the piece before it reached, as the system resolves a short
// path. -1 when it cannot be opened.
int openLongPath(const std::string& path, int flags);

// A path by which the file at `path` is reached while this object lives: to
// open it, look at it or delete it, or to make a file beside it and rename
// that into its place. `path` itself when it is below the path limit;
// otherwise a short path through an open handle of the file's folder
// ("/proc/self/fd/N/name"), so that every step acts in that one folder. When
// the folder cannot be reached it is `path`, which then fails like a missing file.
//
// `room` is how many bytes the caller may add to the name (a file made beside
// it): the folder's handle is taken as soon as path and room pass the limit.
class OpenablePath {
 public:
  explicit OpenablePath(const std::string& path, std::size_t room = 0);
  ~OpenablePath();
  OpenablePath(const OpenablePath&) = delete;
  OpenablePath& operator=(const OpenablePath&) = delete;

  const std::string& path() const { return path_; }

 private:
  int folder_ = -1;
  std::string path_;
};

// Whether `path` is below the path limit, so that the system opens it by name.
bool opensByName(const std::string& path);

// The path of `name` inside the folder that `folderHandle` holds open, through
// the process's table of open handles.
std::string pathThroughHandle(int folderHandle, const std::string& name);

}  // namespace korvale::platform
