// The message boxes as a window manager frames them: wide enough for their
// titles beside the title bar's buttons, with a close button only, and centred
// on the program's window.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/test_answers.h"
#include "tests/support/pump_until.h"

namespace korvale::platform::ui {
namespace {

// What a test saw of a box: where it opened, its width when shown and after Qt
// laid it out again, and the buttons of its title bar.
struct SeenBox {
  QRect frame;
  int shownWidth = 0;
  int relaidWidth = 0;
  Qt::WindowFlags flags;
  std::string title;
};

// Opens a box with `open` and looks at it, then closes it with its first button.
SeenBox look(const std::function<void()>& open) {
  SeenBox seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.frame = box->frameGeometry();
    seen.shownWidth = box->width();
    seen.flags = box->windowFlags();
    seen.title = box->windowTitle().toStdString();
    box->layout()->invalidate();  // as a change of style or font does
    QApplication::sendPostedEvents(box, QEvent::LayoutRequest);
    seen.relaidWidth = box->width();
    box->buttons().first()->click();
  });
  open();
  return seen;
}

// The least width for `title`: its width in the title bar's font and 150 px
// for the title bar's icon and buttons, and never under 240 px.
int widthFor(const std::string& title) {
  QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  return std::max(240, metrics.horizontalAdvance(QString::fromStdString(title)) + 150);
}

TEST(MessageBox, IsWideEnoughForItsTitleBesideTheTitleBarsButtons) {
  testing::answerPrompts(false);
  const struct {
    const char* title;
    std::function<void()> open;
  } boxes[] = {
      {"病毒库导入", [] { messageBox("病毒库导入成功", InformationStyle, "病毒库导入"); }},
      {"文件恢复", [] { messageBox("文件恢复失败", ErrorStyle, "文件恢复"); }},
      {"配置保存", [] { messageBox("配置保存成功", InformationStyle, "配置保存"); }},
      {"病毒库导入", [] { messageBox("是否导入当前病毒库?", QuestionStyle, "病毒库导入", "覆盖现有数据"); }},
      {"提示", [] { messageBox("误报解决成功", InformationStyle, "提示"); }},
      {"错误", [] { fatalErrorBox("运行时出错!\r\n\r\n错误信息：x\r\n", "错误"); }},
      {"一个比最窄的消息框还要宽得多的标题", [] { messageBox("好", InformationStyle, "一个比最窄的消息框还要宽得多的标题"); }},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.title);
    SeenBox seen = look(b.open);
    ASSERT_EQ(seen.title, b.title);
    EXPECT_GE(seen.shownWidth, widthFor(b.title));
    EXPECT_GE(seen.relaidWidth, widthFor(b.title));
  }
}

// The box names its title bar's buttons itself, so that no platform adds its
// own to them: a title and a close button, nothing to minimise or maximise.
TEST(MessageBox, HasOnlyACloseButton) {
  testing::answerPrompts(false);
  const Qt::WindowFlags others = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                 Qt::WindowContextHelpButtonHint | Qt::WindowFullscreenButtonHint;
  for (const auto& open : std::initializer_list<std::function<void()>>{
           [] { messageBox("配置保存成功", InformationStyle, "配置保存"); },
           [] { messageBox("是否导入?", QuestionStyle, "兼容向导"); },
           [] { fatalErrorBox("运行时出错!", "错误"); },
       }) {
    Qt::WindowFlags flags = look(open).flags;
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)) << flags;
    EXPECT_FALSE(flags & others) << flags;
  }
}

// Closes the file dialog that opens next with its cancel button.
void cancelDialogWhenOpen() {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
}

// A box opens over the middle of the program's window, which stands away from
// the middle of the screen as the program places it, also when a file dialog
// or another box has just closed and no window is active yet.
TEST(MessageBox, OpensCentredOnTheProgramsWindow) {
  testing::answerPrompts(false);
  Window window{"korvale 杀毒", 50, 50, 892, 550};
  window.show();
  const struct {
    const char* what;
    std::function<void()> openDialog;
  } cases[] = {
      {"the open-file dialog", [] { chooseFileToOpen("选择病毒库文件：", "病毒库文件（*.dcef）", "*.dcef"); }},
      {"the folder picker", [] { pickFolder("选择文件放置位置", false); }},
      {"the file or folder picker", [] { pickFolder("选择待学习的黑文件或文件夹", true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window.widget()->activateWindow();  // as the click that opens the dialog makes it
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == window.widget(); }));
    cancelDialogWhenOpen();
    c.openDialog();
    for (int style : {InformationStyle, ErrorStyle, QuestionStyle}) {
      const QRect box = look([style] { messageBox("病毒库导入成功", style, "病毒库导入"); }).frame;
      const QPoint offset = box.center() - window.widget()->frameGeometry().center();
      EXPECT_LE(offset.manhattanLength(), 2) << "style " << style << ": off by " << offset.x() << ", " << offset.y();
    }
  }
}

}  // namespace
}  // namespace korvale::platform::ui
