#pragma once

#include <string>

// One program per run folder: two copies that learn into the same "Def" lose
// each other's updates. The first copy takes an exclusive advisory lock
// (flock) on the folder itself and holds it until the process ends; the lock
// writes nothing, so a copy that is refused has changed nothing.
namespace korvale::platform {

// Takes the lock on `folder` for the rest of this process's life; true also
// when this process holds it already. False when another running copy holds
// it, or the folder cannot be opened. The descriptor is closed at an exec, so
// a program started from here never inherits the lock.
bool holdRunFolder(const std::string& folder);

}  // namespace korvale::platform
