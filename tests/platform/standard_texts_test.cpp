// The program speaks one language: Qt's own texts on standard buttons are Chinese too.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/message_box.h"
#include "platform/ui/test_answers.h"

namespace korvale::platform::ui {
namespace {

// The captions of the buttons of the box that `style` shows.
std::map<QMessageBox::StandardButton, std::string> buttonsOfBox(int style) {
  std::map<QMessageBox::StandardButton, std::string> captions;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* button : box->buttons())
      captions[box->standardButton(button)] = button->text().toStdString();
    box->button(style == QuestionStyle ? QMessageBox::No : QMessageBox::Ok)->click();
  });
  messageBox("是否导入?", style, "兼容向导");
  return captions;
}

TEST(StandardTexts, MessageBoxButtonsSpeakChinese) {
  testing::answerPrompts(false);
  using Captions = std::map<QMessageBox::StandardButton, std::string>;
  EXPECT_EQ(buttonsOfBox(QuestionStyle), (Captions{{QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"}}));
  EXPECT_EQ(buttonsOfBox(InformationStyle), (Captions{{QMessageBox::Ok, "确定"}}));
  EXPECT_EQ(buttonsOfBox(ErrorStyle), (Captions{{QMessageBox::Ok, "确定"}}));
}

}  // namespace
}  // namespace korvale::platform::ui
