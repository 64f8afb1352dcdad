#pragma once

#include <string>

namespace korvale::platform::ui {

// The open-file dialog: `title`, one filter entry (`filterText` shown, matching
// `pattern`, e.g. "*.dcef"); the chosen file's path, or "" when cancelled.
std::string chooseFileToOpen(const std::string& title, const std::string& filterText, const std::string& pattern);

// The folder picker with `prompt` and a field for typing a path. With
// `filesToo` files are listed and can be chosen as well, and a typed path is
// answered as it stands, also one that names nothing. The chosen path without
// a trailing "/" (the root stays "/"), or "" when cancelled.
std::string pickFolder(const std::string& prompt, bool filesToo);

}  // namespace korvale::platform::ui
