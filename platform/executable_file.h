#pragma once

#include <string>

// The program file as an executable of this platform.
namespace korvale::platform {

// Whether `path` is a regular file holding an ELF executable that this
// machine runs: the class, byte order and machine of the running program,
// and of the executable or position-independent executable type.
bool isExecutableForThisMachine(const std::string& path);

// Gives `path` the permission bits of `model` (read, write, execute and the
// set-id bits), so a file that replaces `model` runs as it did.
bool takeFileMode(const std::string& path, const std::string& model);

}  // namespace korvale::platform
