#pragma once

#include <string>

namespace korvale::platform {

// The folder of the running program's file, without a trailing "/". An engine
// library asks this too and gets its host's folder, not its own.
std::string programFolder();

// The full path of the running program's file.
std::string programFile();

// Makes the folder the process's current directory; false when it cannot.
bool enterFolder(const std::string& folder);

}  // namespace korvale::platform
