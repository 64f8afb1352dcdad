#pragma once

#include <optional>
#include <string>

namespace korvale::app {

// The update's folder T: "korvale-update-" and the user's id in the
// temporary folder, made private (0700) when missing. Asked before each use:
// nothing when it is not a private folder of this user (a link, someone
// else's, open to others), so no step ever works in a place another local
// user could change.
std::optional<std::string> updateFolder();

}  // namespace korvale::app
