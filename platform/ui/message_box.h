#pragma once

#include <string>

namespace korvale::platform::ui {

enum MessageStyle : int {
  ErrorStyle = 16,        // an error, one OK button
  InformationStyle = 64,  // information, one OK button
  QuestionStyle = 36,     // a question, yes and no
};

// The program's modal message box with the main window's icon. With `checkText`
// the box carries an extra check box, unticked at first. Answers 1 for OK or
// yes, -1 for yes with the extra box ticked, 0 for no or a closed box.
// From a worker thread the box is shown on the GUI thread and the worker waits
// for the answer, so the GUI thread must never wait for such a worker.
int messageBox(const std::string& text, int style, const std::string& title, const std::string& checkText = "");

// The system's own error box, without an owner window: for a fatal error,
// when the program's windows may not be usable any more.
void fatalErrorBox(const std::string& text, const std::string& title);

}  // namespace korvale::platform::ui
