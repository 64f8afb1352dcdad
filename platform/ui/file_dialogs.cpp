#include "platform/ui/file_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <future>
#include <memory>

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

// Selects `start` and keeps it in view. The model reads the folders above it in
// the background and adds their rows in batches, sorts them afterwards and
// follows changes made meanwhile, all of which move the item: the view follows
// it until the user scrolls, opens or closes a folder or selects another item.
void selectStart(QTreeView* tree, QFileSystemModel* model, const QString& start) {
  tree->setCurrentIndex(model->index(start));
  for (QModelIndex above = model->index(start).parent(); above.isValid(); above = above.parent()) tree->expand(above);
  auto following = std::make_shared<bool>(true);
  auto follow = [tree, model, start, following] {
    if (*following) tree->scrollTo(model->index(start), QAbstractItemView::PositionAtCenter);
  };
  auto stop = [following] { *following = false; };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, tree, follow);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, tree, follow);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, tree, follow);
  QObject::connect(tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, tree, stop);
  QObject::connect(tree, &QTreeView::expanded, tree, stop);
  QObject::connect(tree, &QTreeView::collapsed, tree, stop);
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree, stop);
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

// Qt's file model writes sizes and dates in the system's locale, whatever the
// program's own: under LANG=C.UTF-8 the dialogs would read "14 Dec 2026 18:18".
class ProgramLocaleColumns : public QIdentityProxyModel {
 public:
  static constexpr int SizeColumn = 1;
  static constexpr int DateColumn = 3;

  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && (index.column() == SizeColumn || index.column() == DateColumn)) {
      const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
      QModelIndex file = mapToSource(index);
      if (index.column() == DateColumn) return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
      if (!files->isDir(file)) return QLocale().formattedDataSize(files->size(file));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The width a cell of `view` needs for `text`: the text and the margins that
// the view's items keep on either side.
int cellWidth(const QTreeView& view, const QString& text) {
  int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return view.fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// The side panel shows every place whole, and the detail view every size, type
// and date whole while the name takes the width that is left. The dialog
// opens wide enough for both with the name column at Qt's own width and the
// longest size ("1023.99 MiB") and date that the program's locale writes.
void fitToContents(QFileDialog& dialog) {
  auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (!places || !details || !splitter || !dialog.layout()) return;
  int placesWidth = 0;
  for (int row = 0; row < places->model()->rowCount(); ++row)
    placesWidth = std::max(placesWidth, places->sizeHintForIndex(places->model()->index(row, 0)).width());
  placesWidth += 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();

  QHeaderView* header = details->header();
  const QString longestSize = QLocale().formattedDataSize(1073731000);
  const QString longestDate = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
  int columnsWidth = header->sectionSize(0);
  for (int column = 1; column < header->count(); ++column) {
    const QString& longest = column == ProgramLocaleColumns::SizeColumn   ? longestSize
                             : column == ProgramLocaleColumns::DateColumn ? longestDate
                                                                          : QString();
    columnsWidth += std::max({header->sectionSizeHint(column), header->sectionSize(column), cellWidth(*details, longest)});
  }
  int detailsWidth = columnsWidth + 2 * details->frameWidth() + details->verticalScrollBar()->sizeHint().width();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

  dialog.layout()->activate();  // the panes get the widths that the dialog's size gives them
  placesWidth = std::max(placesWidth, places->width());
  int around = dialog.width() - places->width() - details->width();
  dialog.resize(std::max(dialog.width(), around + placesWidth + detailsWidth), dialog.height());
  dialog.layout()->activate();
  splitter->setSizes({placesWidth, splitter->width() - splitter->handleWidth() - placesWidth});
}

// Runs Qt's own file dialog at the start folder, whichever folder Qt remembers
// from the last dialog, with the program's locale and sized to its contents.
std::string runFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setDirectory(detail::toQt(startFolder()));
  dialog.setProxyModel(new ProgramLocaleColumns(&dialog));
  fitToContents(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return withoutTrailingSlash(detail::fromQt(dialog.selectedFiles().first()));
}

}  // namespace

std::string chooseFileToOpen(const std::string& title, const std::string& filterText, const std::string& pattern) {
  if (auto answer = detail::pathFor({"open file", title, "", 0, filterText + "|" + pattern})) return *answer;
  return onGuiThread([=] {
    QString filter = detail::toQt(filterText) + QStringLiteral(" (") + detail::toQt(pattern) + QStringLiteral(")");
    QFileDialog dialog(QApplication::activeWindow(), detail::toQt(title), QString(), filter);
    // The filter's own text already names its pattern; Qt would show it a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
  });
}

std::string pickFolder(const std::string& prompt, bool filesToo) {
  if (auto answer = detail::pathFor({"pick folder", prompt, "", 0, filesToo ? "files too" : ""})) return *answer;
  return onGuiThread([=] {
    if (filesToo) return pickFileOrFolder(prompt);
    QFileDialog dialog(QApplication::activeWindow(), detail::toQt(prompt));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
  });
}

}  // namespace korvale::platform::ui
