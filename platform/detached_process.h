#pragma once

#include <string>
#include <vector>

namespace korvale::platform {

// Starts `program` with `arguments` as a process of its own session, with no
// terminal and its standard streams on /dev/null, inheriting nothing else
// that is open here; it outlives this process and is never waited for.
// True once the program has started running.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace korvale::platform
