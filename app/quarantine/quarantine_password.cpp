/*
 * Reads the quarantine password from the program folder's ini file, falling back to a built-in
 * text when the setting is absent.
 */
#include "app/quarantine/quarantine_password.h"

#include "platform/ini_file.h"
#include "platform/run_directory.h"

namespace korvale::quarantine {

std::string quarantinePassword() {
  return platform::readProfileString(platform::programFolder() + "/QZV_Config.ini", "Quarantine", "Password",
                                     "wub9384 glenmoat pastquer!!");
}

}  // namespace korvale::quarantine
