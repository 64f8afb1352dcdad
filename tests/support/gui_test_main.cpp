// The main of the GUI test programs: real widgets on the offscreen platform,
// created on the main thread, which stays the GUI thread for every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/gui_thread.h"

// Font configuration keeps caches for the life of the process on purpose.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// Qt's own worker pool (image drawing) is not built for ThreadSanitizer: its
// allocations and copies, made inside Qt, look like races. Only what Qt's own
// code calls is left unwatched; a race in the program's code is still reported,
// whatever Qt frames its stack passes through.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  korvale::platform::ui::startGui();
  return RUN_ALL_TESTS();
}
