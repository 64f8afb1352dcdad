// Closing the main window while a learning walk pauses between two files: the
// walk ends at that pause, without another engine call or a box, and the
// program ends cleanly.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/core/main_window.h"
#include "app/shell/startup.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;

TEST(CloseDuringWalk, TheWalkEndsAtItsNextPause) {
  test::prepareEnvironment();
  answers::answerPrompts(true);
  test::ScratchFolder folder;
  for (int i = 0; i < 100; ++i) test::writeFile(folder / ("f" + std::to_string(i)), "MZ" + std::to_string(i));
  ASSERT_TRUE(startProgram());
  answers::queuePath(folder.path());
  int filesSeen = 0;
  std::string last = 标签EX19->caption();
  std::string atClose;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (标签EX19->caption() == last) return;
    last = 标签EX19->caption();
    if (++filesSeen == 5) {
      atClose = last;
      窗口EX1->close();
    }
  });
  watch.start(0);
  test::click(超级按钮EX12);
  watch.stop();

  EXPECT_EQ(filesSeen, 5);
  EXPECT_EQ(标签EX19->caption(), atClose);
  auto asked = answers::prompts();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, "pick folder");
  EXPECT_EQ(finishProgram(0), 0);
}

}  // namespace
}  // namespace korvale::app
