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

// Makes the file at `path` hold the library `image`, unless a running program
// holds the present file in use (false). A file that already is what the write
// would make of it is left as it is, so a start with a full disk still finds
// its libraries; any other is written beside and renamed into place in one
// step. False when it is in use or cannot be written.
bool putLibraryFile(const std::string& path, std::string_view image);

}  // namespace korvale::platform
