#pragma once

#include <string>

namespace korvale::app {

// Hands one path to the GUI thread as the hidden label's feedback event, which
// runs evaluateFile there; returns at once. Any thread.
void postFileToGui(std::string path);

// Connects the hidden label's feedback event to evaluateFile (GUI thread, once).
void connectFileHandOff();

}  // namespace korvale::app
