// The main of the GUI test programs: real widgets on the offscreen platform,
// created on the main thread, which stays the GUI thread for every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/gui_thread.h"

// Font configuration keeps caches for the life of the process on purpose.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// Qt's own worker pool (image drawing) is not built for ThreadSanitizer, so its
// atomics look like races; the races of the program's code are still reported.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  korvale::platform::ui::startGui();
  return RUN_ALL_TESTS();
}
