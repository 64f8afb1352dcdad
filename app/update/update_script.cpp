#include "app/update/update_script.h"

#include "app/update/installation_record.h"

namespace korvale::app {

namespace {

// In single quotes the shell takes every character as it stands; a single
// quote itself ends the quoting, is given escaped and the quoting goes on.
std::string quoted(const std::string& path) {
  std::string text = "'";
  for (char c : path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

std::string updateScript(const std::string& updateFolder, const std::string& runDirectory,
                         const std::string& programName, bool unpackedFolderMade) {
  std::string program = quoted(runDirectory + "/" + programName);
  std::string newProgram = quoted(updateFolder + "/tw_update/TW_korvale.exe");
  std::string removal = "rm -f " + newProgram + " " + quoted(updateFolder + "/update.bat");
  if (unpackedFolderMade) removal += " && rmdir " + quoted(updateFolder + "/tw_update");
  removal += " && rm -f " + quoted(updateFolder + "/" + InstallationRecordName);
  // mktemp makes the copy's file under a name no other file has, with the
  // six random letters or digits of the mark that the program's own
  // temporary files carry.
  std::string copy = quoted(runDirectory + "/." + programName + ".korvale-tmp-XXXXXX");
  return "sleep 2\n"
         "t=$(mktemp " + copy + ") && cat " + newProgram + " > \"$t\" && chmod --reference=" + newProgram +
         " \"$t\" && sync \"$t\" && mv -f \"$t\" " + program + " || rm -f \"$t\"\n" +
         removal + "\n" +
         program + "\n"
         "exit";
}

}  // namespace korvale::app
