#pragma once

#include <cstdint>
#include <string>

// Mounts that only the calling process and its children see, which an
// ordinary user can make as well as root: a file system of a given size (a
// disk that fills up), or a file shown in another file's place.
namespace korvale::test {

// In a process of one thread, such as a child just forked: enters a mount
// namespace of its own inside a user namespace whose uid and gid maps keep the
// process's own ids, so every file keeps its owner. False when it cannot.
bool enterOwnMountNamespace();

// After enterOwnMountNamespace: a tmpfs of `size` bytes over the folder `place`.
bool mountFileSystemOfSize(const std::string& place, std::uint64_t size);

// Fills the file system that holds `file` with that file until not one more
// byte fits.
bool fillFileSystem(const std::string& file);

}  // namespace korvale::test
