#include "app/update/update_script.h"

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
                         const std::string& programName) {
  std::string program = quoted(runDirectory + "/" + programName);
  return "sleep 2\n"
         "mv -f " + quoted(updateFolder + "/tw_update/TW_korvale.exe") + " " + program + "\n" +
         program + "\n"
         "exit";
}

}  // namespace korvale::app
