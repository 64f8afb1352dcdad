// Closing the main window while 学习引擎 reads one large file that a learning
// command was given: the engine dispatches the close between two pieces of its
// reading, the command ends without a box, and the program ends cleanly.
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

TEST(CloseDuringLearn, TheLearnOfALargeFileEndsWithoutABox) {
  test::prepareEnvironment();
  answers::answerPrompts(true);
  test::ScratchFolder folder;
  // Three pieces of reading; no probe byte in the zeros, so the engine reads on.
  const std::string large = folder / "large.exe";
  test::writeFile(large, "MZ" + std::string(std::size_t{3} << 20, '\0'));
  ASSERT_TRUE(startProgram());
  answers::queuePath(large);
  // Nothing dispatches messages before the engine does: the close comes inside the learn.
  bool closedDuringLearn = false;
  QObject thisTest;
  QTimer::singleShot(0, &thisTest, [&] {
    closedDuringLearn = 标签EX19->caption() == "学习白文件：" + large;
    窗口EX1->close();
  });
  test::click(超级按钮EX13);

  EXPECT_TRUE(closedDuringLearn);
  auto asked = answers::prompts();
  ASSERT_EQ(asked.size(), 1u) << "a box after the close: " << asked.back().text;
  EXPECT_EQ(asked[0].kind, "pick folder");
  EXPECT_EQ(finishProgram(0), 0);
}

}  // namespace
}  // namespace korvale::app
