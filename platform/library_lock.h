#pragma once

#include <string>
#include <string_view>

// A library file that a running copy of the program has loaded must never be
// written over: the loaded image would change under it. A loaded library is
// marked in use with a shared advisory lock (flock) for as long as it stays
// loaded; a writer checks for that lock before it replaces the file.
namespace korvale::platform {

// Marks the file in use until releaseInUse (or the end of the process). False
// when it cannot be opened or locked.
bool holdInUse(const std::string& path);
void releaseInUse(const std::string& path);

// Writes `data` as the file at `path` (beside it first, then renamed into place
// in one step), unless a running program holds the present file in use. False
// when it is in use or cannot be written.
bool replaceFileNotInUse(const std::string& path, std::string_view data);

}  // namespace korvale::platform
