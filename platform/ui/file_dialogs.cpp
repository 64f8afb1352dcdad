#include "platform/ui/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include <future>

#include "platform/ui/control_state.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"

namespace korvale::platform::ui {
namespace {

// Dialogs are modal and belong to the GUI thread; a worker waits for the answer.
std::string onGuiThread(std::function<std::string()> ask) {
  if (isGuiThread()) return ask();
  auto promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = promise->get_future();
  runModalOnGuiThread([promise, ask] { promise->set_value(ask()); });
  return answer.get();
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string chooseFileToOpen(const std::string& title, const std::string& filterText, const std::string& pattern) {
  if (auto answer = detail::pathFor({"open file", title, "", 0, filterText + "|" + pattern})) return *answer;
  return onGuiThread([=] {
    QString filter = detail::toQt(filterText) + QStringLiteral(" (") + detail::toQt(pattern) + QStringLiteral(")");
    return detail::fromQt(QFileDialog::getOpenFileName(QApplication::activeWindow(), detail::toQt(title), QString(), filter));
  });
}

std::string pickFolder(const std::string& prompt, bool filesToo) {
  if (auto answer = detail::pathFor({"pick folder", prompt, "", 0, filesToo ? "files too" : ""})) return *answer;
  return onGuiThread([=] {
    QFileDialog dialog(QApplication::activeWindow(), detail::toQt(prompt));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (filesToo) {
      // Folders and files alike: the typed or selected name is taken as it stands.
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setLabelText(QFileDialog::Accept, QObject::tr("Choose"));
    } else {
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return withoutTrailingSlash(detail::fromQt(dialog.selectedFiles().first()));
  });
}

}  // namespace korvale::platform::ui
