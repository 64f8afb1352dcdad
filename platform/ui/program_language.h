#pragma once

// The program is Chinese throughout, whatever the system's locale says.
namespace korvale::platform::ui {

// GUI thread, once the application object exists: Qt's own texts (standard
// buttons, the file dialogs) come from its Chinese translations, and dates and
// numbers that Qt writes follow the Chinese (China) locale.
void speakChinese();

}  // namespace korvale::platform::ui
