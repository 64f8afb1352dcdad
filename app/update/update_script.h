#pragma once

#include <string>

namespace korvale::app {

// UpdateScript, for /bin/sh, with T the update folder, R the run directory
// and X the program file's name as it is now: four lines, none after the last:
//   sleep 2                                      (the program has ended by then)
//   mv -f 'T/tw_update/TW_korvale.exe' 'R/X'     (the new program replaces the file)
//   'R/X'                                        (and starts)
//   exit
// Every path is quoted, so no character of a folder name changes what runs.
std::string updateScript(const std::string& updateFolder, const std::string& runDirectory,
                         const std::string& programName);

}  // namespace korvale::app
