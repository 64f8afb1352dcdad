#pragma once

#include <functional>
#include <string>

namespace korvale::app {

// Hands every regular file below `root` to `visit`, breadth-first: a folder's
// own files before anything below it, subfolders in listing order. `root` is
// walked even when it is a link to a folder; below it links to folders are not
// followed and pseudo file systems are not entered. A folder that cannot be
// listed gives nothing. The walk ends early when `visit` answers false.
void walkFiles(const std::string& root, const std::function<bool(const std::string& path)>& visit);

}  // namespace korvale::app
