#pragma once

#include <string>

// Where the system's named folders are on this platform.
namespace korvale::platform {

// The folder of one of the environment names the system uses: "userprofile"
// ($HOME), "windir" (/usr), "appdata" ($XDG_CONFIG_HOME, else $HOME/.config) and
// "temp" ($TMPDIR, else /tmp). Empty when it cannot be told.
std::string environmentFolder(const std::string& name);

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop.
std::string desktopFolder();

}  // namespace korvale::platform
