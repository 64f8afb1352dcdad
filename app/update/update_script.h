#pragma once

#include <string>

namespace korvale::app {

// UpdateScript, for /bin/sh, with T the update folder, R the run directory
// and X the program file's name as it is now: five lines, none after the last:
//   sleep 2                                      (the program has ended by then)
//   t=$(mktemp 'R/.X.korvale-tmp-XXXXXX') && cat 'T/tw_update/TW_korvale.exe' > "$t" &&
//     chmod --reference='T/tw_update/TW_korvale.exe' "$t" && sync "$t" && mv -f "$t" 'R/X' || rm -f "$t"
//                                                (the new program replaces the file)
//   rm -f 'T/tw_update/TW_korvale.exe' 'T/update.bat' && rmdir 'T/tw_update' && rm -f 'T/update.made'
//                                                (what is left of the update goes)
//   'R/X'                                        (and starts)
//   exit
// T may lie on another file system than R, where a move would remove the old
// program before it copies the new one. The new program is copied beside the
// old one instead, in R, and renamed over it in one step: the old or the new
// program is always in place, and a copy that fails is removed. The copy
// takes the mode that the installer gave the unpacked file, and is on disk
// before its rename, so a crash after the rename cannot leave an empty program.
// Then the unpacked program and the script itself go, whether the copy came
// in or not (the installer has removed the archive and the rest of what it
// unpacked), and tw_update with them when `unpackedFolderMade` (the
// "&& rmdir" part is left out otherwise; rmdir takes only an empty folder),
// and last the installation's record: a script killed before that leaves the
// record, and the next installation removes what it names.
// They go before the restart, not after it: the shell waits for the restarted
// program to end, which may be days later, after it has installed another
// update into the same places.
// Every path is quoted, so no character of a folder name changes what runs.
std::string updateScript(const std::string& updateFolder, const std::string& runDirectory,
                         const std::string& programName, bool unpackedFolderMade);

}  // namespace korvale::app
