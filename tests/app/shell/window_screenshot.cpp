// Starts the program from the folder this file lies in and saves a picture of
// its main window: window_screenshot <png file>.
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "app/core/main_window.h"
#include "app/shell/startup.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"

int main(int argc, char** argv) {
  using namespace korvale;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <png file>\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::ui::testing::answerPrompts(true);
  if (!startProgram()) return finishProgram(1);
  platform::ui::pumpFor(std::chrono::milliseconds(300));
  bool saved = 窗口EX1->widget()->grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
  窗口EX1->close();
  finishProgram(0);
  return saved ? 0 : 1;
}
