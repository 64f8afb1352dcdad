#pragma once

#include <string>

// What every engine library does when it is loaded: it finds its host
// program's folder (the run directory, where the system keeps its files) and
// makes it the process's current directory, so relative paths given to an
// export resolve against the host's folder.
namespace korvale::engine {

void enterRunDirectory();

// The host program's folder, without a trailing "/"; set by enterRunDirectory.
const std::string& runDirectory();

}  // namespace korvale::engine
