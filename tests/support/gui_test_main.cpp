// The main of the GUI test programs: real widgets on the offscreen platform,
// created on the main thread, which stays the GUI thread for every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/gui_thread.h"
#include "tests/support/qt_sanitizer_options.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  korvale::platform::ui::startGui();
  return RUN_ALL_TESTS();
}
