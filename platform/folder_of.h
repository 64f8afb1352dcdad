#pragma once

#include <string>

// The folder that a file's name stands in, and bringing that folder's names
// to the disk: a file put in place, renamed or removed is only sure to stay so
// after a crash once its folder is flushed.
namespace korvale::platform {

// The folder part of `path`: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);
// Flushes the folder's entries to the disk; a folder that cannot be opened is left.
void syncFolder(const std::string& folder);

}  // namespace korvale::platform
