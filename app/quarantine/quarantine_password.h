#pragma once

#include <string>

namespace korvale::quarantine {

// The password every quarantine file is enciphered under: "Password" in the
// section "Quarantine" of the run directory's "QZV_Config.ini", or the original
// built-in text when the setting is missing, so earlier quarantine files stay readable.
std::string quarantinePassword();

}  // namespace korvale::quarantine
