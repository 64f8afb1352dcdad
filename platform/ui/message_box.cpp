#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <future>

#include "platform/ui/control_state.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"

namespace korvale::platform::ui {
namespace {

// A window manager sets a box's title between the title bar's icon and its
// buttons. Qt keeps only 50 px of the box's width for those, so a box as narrow
// as a short text gets its title cut ("配… 存").
constexpr int LeastBoxWidth = 240;
constexpr int TitleBarButtonsWidth = 150;

// The width that the title bar needs for `title`. The window manager draws it in
// a font of its own; the nearest the program can know is the font that the
// platform names for title bars, which is the application's font where the
// platform names none.
int titleBarWidth(const QString& title) {
  QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  return std::max(LeastBoxWidth, metrics.horizontalAdvance(title) + TitleBarButtonsWidth);
}

// Gives `box` the title bar of a message box anywhere: a close button only,
// named by the box itself rather than left to the platform, and room for the
// whole title. Qt fixes a box's size to the least its layout needs each time it
// lays the box out, then centres it: the row of buttons, which spans the box,
// asks for the title's width, so the box keeps that width through every layout.
// Called once the box has its title, text, icon and buttons.
void fitTitleBar(QMessageBox& box) {
  box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  QMargins around = box.layout()->contentsMargins() + box.contentsMargins();
  box.findChild<QDialogButtonBox*>()->setMinimumWidth(titleBarWidth(box.windowTitle()) - around.left() - around.right());
}

int showBox(const std::string& text, int style, const std::string& title, const std::string& checkText) {
  QMessageBox box(detail::ownerWindow());
  box.setWindowTitle(detail::toQt(title));
  box.setText(detail::toDisplayText(text));
  box.setIcon(style == ErrorStyle ? QMessageBox::Critical
              : style == QuestionStyle ? QMessageBox::Question
                                       : QMessageBox::Information);
  if (style == QuestionStyle) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  QCheckBox* extra = nullptr;
  if (!checkText.empty()) {
    extra = new QCheckBox(detail::toQt(checkText));
    box.setCheckBox(extra);
  }
  fitTitleBar(box);
  int button = box.exec();
  if (button == QMessageBox::Yes) return extra && extra->isChecked() ? -1 : 1;
  return button == QMessageBox::Ok ? 1 : 0;
}

}  // namespace

int messageBox(const std::string& text, int style, const std::string& title, const std::string& checkText) {
  if (auto answer = detail::answerFor({"box", text, title, style, checkText})) return *answer;
  if (isGuiThread()) return showBox(text, style, title, checkText);
  auto promise = std::make_shared<std::promise<int>>();
  std::future<int> answer = promise->get_future();
  runModalOnGuiThread([=] { promise->set_value(showBox(text, style, title, checkText)); });
  return answer.get();
}

void fatalErrorBox(const std::string& text, const std::string& title) {
  if (detail::answerFor({"system box", text, title, ErrorStyle, ""})) return;
  if (!isGuiThread()) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  QMessageBox box(QMessageBox::Critical, detail::toQt(title), detail::toDisplayText(text), QMessageBox::Ok);
  fitTitleBar(box);
  box.exec();
}

}  // namespace korvale::platform::ui
