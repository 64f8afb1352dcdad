#include "platform/ui/file_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <future>

#include "platform/file_io.h"
#include "platform/known_folders.h"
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

// The desktop folder, else the home folder, else "/".
std::string startFolder() {
  for (const std::string& folder : {desktopFolder(), environmentFolder("userprofile")})
    if (isDirectory(folder)) return folder;
  return "/";
}

// Every file and folder from "/", hidden ones included, names only.
QTreeView* fileTree(QDialog& dialog, QFileSystemModel*& model) {
  model = new QFileSystemModel(&dialog);
  model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  model->setRootPath(QStringLiteral("/"));
  auto* tree = new QTreeView;
  tree->setModel(model);
  for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
  tree->setHeaderHidden(true);
  return tree;
}

// Selects `start` and shows it. The model reads folders in the background, so
// the item can be scrolled to only once its folder is read and laid out.
void selectStart(QTreeView* tree, QFileSystemModel* model, const QString& start) {
  tree->setCurrentIndex(model->index(start));
  for (QModelIndex above = model->index(start).parent(); above.isValid(); above = above.parent()) tree->expand(above);
  QObject::connect(model, &QFileSystemModel::directoryLoaded, tree,
                   [tree, model, start, parent = QFileInfo(start).path()](const QString& loaded) {
                     if (loaded != parent) return;
                     QTimer::singleShot(0, tree, [tree, model, start] {
                       tree->scrollTo(model->index(start), QAbstractItemView::PositionAtCenter);
                     });
                   });
}

// The dialog's answer: the field's path, a relative one taken within the folder
// selected in the tree (a selected file's own folder).
QString answerOf(const QLineEdit& edit, const QTreeView& tree, const QFileSystemModel& model) {
  QString typed = edit.text();
  if (!QDir::isRelativePath(typed)) return typed;
  QModelIndex current = tree.currentIndex();
  QString folder = !current.isValid()      ? QStringLiteral("/")
                   : model.isDir(current) ? model.filePath(current)
                                          : model.filePath(current.parent());
  return QDir(folder).filePath(typed);
}

// A tree of every file and folder with the desktop folder selected at first,
// and an edit field that shows the selected item's path and takes a typed one:
// folders and files alike can be chosen, and a typed path is taken as it
// stands, whether it names anything or not. QFileDialog cannot do both: it
// opens a chosen folder instead of returning it, or refuses files.
std::string pickFileOrFolder(const std::string& prompt) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(detail::toQt(prompt));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(detail::toQt(prompt)));
  QFileSystemModel* model = nullptr;
  QTreeView* tree = fileTree(dialog, model);
  layout->addWidget(tree);
  auto* edit = new QLineEdit;
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(edit, &QLineEdit::textChanged, buttons, [buttons](const QString& text) {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty());
  });
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, edit,
                   [edit, model](const QModelIndex& current) { edit->setText(model->filePath(current)); });
  selectStart(tree, model, detail::toQt(startFolder()));
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!edit->text().isEmpty());
  dialog.resize(420, 480);
  if (dialog.exec() != QDialog::Accepted || edit->text().isEmpty()) return std::string();
  return withoutTrailingSlash(detail::fromQt(answerOf(*edit, *tree, *model)));
}

}  // namespace

std::string chooseFileToOpen(const std::string& title, const std::string& filterText, const std::string& pattern) {
  if (auto answer = detail::pathFor({"open file", title, "", 0, filterText + "|" + pattern})) return *answer;
  return onGuiThread([=] {
    QString filter = detail::toQt(filterText) + QStringLiteral(" (") + detail::toQt(pattern) + QStringLiteral(")");
    // The filter's own text already names its pattern; Qt would show it a second time.
    return detail::fromQt(QFileDialog::getOpenFileName(QApplication::activeWindow(), detail::toQt(title), QString(),
                                                       filter, nullptr, QFileDialog::HideNameFilterDetails));
  });
}

std::string pickFolder(const std::string& prompt, bool filesToo) {
  if (auto answer = detail::pathFor({"pick folder", prompt, "", 0, filesToo ? "files too" : ""})) return *answer;
  return onGuiThread([=] {
    if (filesToo) return pickFileOrFolder(prompt);
    QFileDialog dialog(QApplication::activeWindow(), detail::toQt(prompt));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return withoutTrailingSlash(detail::fromQt(dialog.selectedFiles().first()));
  });
}

}  // namespace korvale::platform::ui
