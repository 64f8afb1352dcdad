// The main of the program's window tests: the program starts once, in this
// process's run directory, with the application-data folder inside it and the
// questions answered by the tests; every test then works on that one window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/app/shell/shell_fixture.h"

namespace korvale::test {
namespace {
bool started = false;
}

bool programStarted() { return started; }

std::string builtEngine(const std::string& dll) {
  const struct {
    const char* dll;
    const char* path;
  } built[] = {
#include "built_engines.inc"
      {nullptr, nullptr}};
  for (const auto& b : built)
    if (b.dll && dll == b.dll) return b.path;
  return {};
}

}  // namespace korvale::test

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}

int main(int argc, char** argv) {
  using namespace korvale;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string appdata = platform::programFolder() + "/appdata";
  platform::ensureDirectory(appdata);
  setenv("XDG_CONFIG_HOME", appdata.c_str(), 1);  // never the user's own folder
  testing::InitGoogleTest(&argc, argv);
  platform::ui::testing::answerPrompts(true);
  test::started = startProgram();
  int result = RUN_ALL_TESTS();
  finishProgram(0);
  return result;
}
