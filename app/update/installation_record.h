#pragma once

#include <string>

// What an installation makes in the update folder, noted there in a record
// before it is made: the archive, the folder tw_update and all that the
// unpacking makes in it, and the script. A killed installation, or a killed
// script, leaves the record, and the next installation removes what it names
// before it begins; the update folder may hold files that no installation
// made, and those stay. The script removes the record last of all.
namespace korvale::app {

inline constexpr char InstallationRecordName[] = "update.made";

// Notes `path`, a file or a folder inside `folder` (the update folder), as
// made by the installation that runs now; false when it could not be noted,
// and then the installation must not make it.
bool noteMadeByInstallation(const std::string& folder, const std::string& path, bool isFolder = false);

// Removes what the record in `folder` names, last noted first, when it is of
// the kind noted (a folder only when it is empty by then), and then the
// record itself.
void removeWhatInstallationsMade(const std::string& folder);

}  // namespace korvale::app
