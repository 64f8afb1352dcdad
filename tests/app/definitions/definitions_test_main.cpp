// The main of the tools-page tests: the program starts once in this process's
// run directory and every test works on that one window. Run with
// "--peer-import <bundle> <result file> <sample>..." it is instead a second
// copy of the program in a run directory of its own: it scores the samples,
// imports the bundle (merge), scores them again and writes both lines of
// scores into the result file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/core/late_bound_imports.h"
#include "app/definitions/bundle_commands.h"
#include "app/shell/startup.h"
#include "common/texts.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/support/qt_sanitizer_options.h"

namespace {

using namespace korvale;

std::string scores(char** samples, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += std::to_string(call学习引擎(samples[i], ScoreFile, 0)) + " ";
  return line + "\n";
}

int peerImport(int argc, char** argv) {
  if (argc < 4 || !startProgram()) return 1;
  std::string before = scores(argv + 4, argc - 4);
  platform::ui::testing::queuePath(argv[2]);
  platform::ui::testing::queueAnswer(1);
  app::importDefinitions();
  std::ofstream(argv[3]) << before << scores(argv + 4, argc - 4);
  return finishProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  test::prepareEnvironment();
  platform::ui::testing::answerPrompts(true);
  if (argc > 1 && std::strcmp(argv[1], "--peer-import") == 0) return peerImport(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (!startProgram()) return 1;
  int result = RUN_ALL_TESTS();
  finishProgram(0);
  return result;
}
