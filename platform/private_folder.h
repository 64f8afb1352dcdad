#pragma once

#include <string>

namespace korvale::platform {

// The numeric id of the user the program runs as.
std::string userId();

// Makes `path` a folder that only this user can enter (mode 0700) when it is
// missing, and answers whether it is now such a folder: a real folder, not a
// symbolic link, owned by this user, with no access for anyone else. Another
// local user who could reach it could plant links in it or swap its files.
bool ensurePrivateFolder(const std::string& path);

}  // namespace korvale::platform
