#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

#include <cstdio>
#include <future>

#include "platform/ui/control_state.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"

namespace korvale::platform::ui {
namespace {

int showBox(const std::string& text, int style, const std::string& title, const std::string& checkText) {
  QMessageBox box(QApplication::activeWindow());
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
  QMessageBox::critical(nullptr, detail::toQt(title), detail::toDisplayText(text));
}

}  // namespace korvale::platform::ui
