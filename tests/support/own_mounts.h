#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Mounts that a test makes without needing root: in a child process that has
// a mount namespace of its own, so nothing it mounts is seen outside it.
namespace korvale::test {

// In a process of one thread, such as a child just forked: gives the process
// a mount namespace of its own, where mounts do not spread to others. An
// ordinary user, who may not have one otherwise, gets it inside a user
// namespace of its own that maps the user's own ids to themselves, so the
// files it makes there are the user's as outside. False when the system gives
// neither.
bool enterOwnMountNamespace();

// After enterOwnMountNamespace: a tmpfs of `size` bytes over the folder `place`.
bool mountFileSystemOfSize(const std::string& place, std::uint64_t size);

// Fills the file system that holds `file` with that file until not one more
// byte fits.
bool fillFileSystem(const std::string& file);

// Runs `body` in a child process that sees a file system of `size` bytes at
// `place` (a tmpfs, so a size that is a number of pages holds just that many
// pages of data). Answers the body's result, 100 when the file system could
// not be set up, -1 when the child did not end within a minute (a failure).
int onFileSystemOfSize(const std::string& place, std::size_t size, const std::function<int()>& body);

}  // namespace korvale::test
