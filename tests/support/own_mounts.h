#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Tests that need a file system of a set size, or one other than the run
// directory's, mount a tmpfs of their own. They mount it in a mount namespace
// of their own process, so that it shows in no other process and goes away
// with the last process in it. An ordinary user may mount there once it is in
// a user namespace of its own too, where its user and group stand for
// themselves: what it makes keeps its ids, other users' files read as 65534.
namespace korvale::test {

// What a test that needs such a mount lacks when it cannot have one.
inline constexpr char MountPrivilege[] =
    "mounting a tmpfs needs root, or user namespaces that an ordinary user may make (sysctl user.max_user_namespaces)";

// Puts the calling process into those namespaces; the processes it starts
// afterwards are in them too. A process with more than one thread may not
// enter a user namespace: call this first thing in main, or in a forked child.
// Answers "" once in, else the step that failed and why.
std::string enterMountNamespace();

// Mounts a tmpfs of `size` bytes on `folder`; answers "" or why not.
std::string mountTmpfs(const std::string& folder, std::uintmax_t size);

// Fills the file system that holds `file` with that file until not one more
// byte fits.
bool fillFileSystem(const std::string& file);

// Runs `body` in a child process that sees a file system of `size` bytes at
// `place` (a tmpfs, so a size that is a number of pages holds just that many
// pages of data). Answers the body's result, 100 when the file system could
// not be set up (the child says why on its standard error), -1 when the child
// did not end within a minute (a failure).
int onFileSystemOfSize(const std::string& place, std::size_t size, const std::function<int()>& body);

// Runs `body` in a child process with mounts of its own (as above) and a
// network of its own: the loopback interface alone, up, where the child may
// listen on any port, those below 1024 included, and whatever it reaches at
// 127.0.0.1 is its own. Answers as onFileSystemOfSize does.
int onOwnNetwork(const std::function<int()>& body);

}  // namespace korvale::test
