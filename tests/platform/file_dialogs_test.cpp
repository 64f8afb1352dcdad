// The picker of the learning commands, as the user works it: the tree, the
// edit field and the two buttons of the real dialog.
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "platform/file_io.h"
#include "platform/ui/file_dialogs.h"
#include "tests/support/files.h"
#include "tests/support/pump_until.h"

namespace korvale::platform::ui {
namespace {

// Runs `work` on the dialog once it is open, then presses `button`.
void whenOpen(std::function<void(QWidget&)> work, QDialogButtonBox::StandardButton button) {
  QTimer::singleShot(0, [work = std::move(work), button] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    work(*dialog);
    dialog->findChild<QDialogButtonBox*>()->button(button)->click();
  });
}

void select(QWidget& dialog, const std::string& path) {
  auto* tree = dialog.findChild<QTreeView*>();
  auto* model = static_cast<QFileSystemModel*>(tree->model());
  tree->setCurrentIndex(model->index(QString::fromStdString(path)));
}

TEST(PickFileOrFolder, AnswersTheSelectedItemOrTheTypedPathAsItStands) {
  test::ScratchFolder folder;
  const std::string file = folder / "a.exe";
  test::writeFile(file, "MZ");
  ASSERT_TRUE(ensureDirectory(folder / "sub"));
  const struct {
    const char* what;
    std::string selected;  // "" selects nothing
    const char* typed;     // nullptr types nothing
    std::string answer;
  } cases[] = {
      {"a selected folder", folder.path(), nullptr, folder.path()},
      {"a selected file", file, nullptr, file},
      {"a typed folder with its slash", "", "/", "/"},
      {"a typed path that names nothing", folder.path(), "/no/such/thing/", "/no/such/thing"},
      {"a typed name, within the selected folder", folder / "sub", "x.exe", folder / "sub/x.exe"},
      {"a typed name, beside the selected file", file, "b.exe", folder / "b.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    whenOpen(
        [&](QWidget& dialog) {
          if (!c.selected.empty()) select(dialog, c.selected);
          if (c.typed) dialog.findChild<QLineEdit*>()->setText(QString::fromUtf8(c.typed));
        },
        QDialogButtonBox::Ok);
    EXPECT_EQ(pickFolder("选择待学习的黑文件或文件夹", true), c.answer);
  }
}

TEST(PickFileOrFolder, CancelOrAnEmptyFieldAnswersNothing) {
  whenOpen([](QWidget& dialog) { dialog.findChild<QLineEdit*>()->setText("/tmp"); }, QDialogButtonBox::Cancel);
  EXPECT_EQ(pickFolder("p", true), "");
  bool okEnabled = true;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>()->clear();
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    okEnabled = ok->isEnabled();
    ok->click();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(pickFolder("p", true), "");
  EXPECT_FALSE(okEnabled);
}

// Qt's file dialogs as the program opens them, for a user whose home folder
// has a long name and whose desktop holds a folder and a bundle. Qt keeps the
// dialogs' state in its settings under the home folder, which the process
// looks up once: the suite's home stays for all its tests.
class FileDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* value = getenv(name)) saved.emplace_back(name, value);
    folder = std::make_unique<test::ScratchFolder>();
    home = *folder / "e2e-home-of-the-tester";
    desktop = home + "/Desktop";
    for (const std::string& path : {home, desktop, desktop + "/恢复的文件", home + "/.config"})
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    test::writeFile(desktop + "/2026 病毒库.dcef", std::string(4096, 'x'));
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    folder.reset();
  }

  // Runs `look` on the file dialog once it is open, then cancels it.
  static void whenOpen(std::function<void(QFileDialog&)> look) {
    QTimer::singleShot(0, [look = std::move(look)] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      look(*dialog);
      dialog->reject();
    });
  }

  // Whether the dialog comes to list the desktop's folder within `limit`; the
  // view then gets a moment to lay the rows out.
  static bool listsTheDesktop(QFileDialog& dialog, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (!test::pumpUntil([&] { return rowOf(dialog, QStringLiteral("恢复的文件")).isValid(); }, limit)) return false;
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    return true;
  }

  // The texts that the dialog cuts: places of the side panel, cells of the
  // size, type and date columns, and columns beyond the view's right edge.
  static std::vector<std::string> cutTexts(QFileDialog& dialog) {
    std::vector<std::string> cut;
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QAbstractItemModel* places = sidebar->model();
    for (int row = 0; row < places->rowCount(); ++row) {
      QModelIndex place = places->index(row, 0);
      if (sidebar->sizeHintForIndex(place).width() > sidebar->viewport()->width())
        cut.push_back("side panel: " + place.data().toString().toStdString());
    }
    QHeaderView* header = details->header();
    for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
      for (int column = 1; column <= 3; ++column) {
        QModelIndex cell = details->model()->index(row, column, details->rootIndex());
        if (details->sizeHintForIndex(cell).width() > header->sectionSize(column))
          cut.push_back("column " + std::to_string(column) + ": " + cell.data().toString().toStdString());
      }
    }
    if (header->sectionViewportPosition(3) + header->sectionSize(3) > details->viewport()->width())
      cut.push_back("the date column ends beyond the view");
    return cut;
  }

  // The row of `name` in the dialog's detail view.
  static QModelIndex rowOf(QFileDialog& dialog, const QString& name) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
      QModelIndex index = details->model()->index(row, 0, details->rootIndex());
      if (index.data().toString() == name) return index;
    }
    return {};
  }

  static inline std::vector<std::pair<std::string, std::string>> saved;
  static inline std::unique_ptr<test::ScratchFolder> folder;
  static inline std::string home, desktop;
};

// Both dialogs, as "恢复为" and "病毒库导入" open them.
const struct {
  const char* what;
  std::function<void()> open;
} dialogs[] = {
    {"the folder picker", [] { pickFolder("选择文件放置位置", false); }},
    {"the open-file dialog", [] { chooseFileToOpen("选择病毒库文件：", "病毒库文件（*.dcef）", "*.dcef"); }},
};

TEST_F(FileDialogs, ShowTheSidePanelAndEveryColumnWholeAtTheirFirstSize) {
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    std::vector<std::string> cut{"not looked at"};
    whenOpen([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(desktop));
      if (listsTheDesktop(dialog)) cut = cutTexts(dialog);
    });
    d.open();
    EXPECT_EQ(cut, std::vector<std::string>{});
  }
}

// Under any system locale (the tests run under C.UTF-8): Chinese type names and dates.
TEST_F(FileDialogs, SpeakChineseWhateverTheSystemLocale) {
  const QString folderPath = QString::fromStdString(desktop + "/恢复的文件");
  const QString expectedDate =
      QLocale(QLocale::Chinese, QLocale::China).toString(QFileInfo(folderPath).lastModified(), QLocale::ShortFormat);
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    std::vector<std::string> cells;
    whenOpen([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(desktop));
      if (!listsTheDesktop(dialog)) return;
      QModelIndex row = rowOf(dialog, QStringLiteral("恢复的文件"));
      for (int column = 2; column <= 3; ++column) cells.push_back(row.siblingAtColumn(column).data().toString().toStdString());
    });
    d.open();
    EXPECT_EQ(cells, (std::vector<std::string>{"文件夹", expectedDate.toStdString()}));
  }
}

// Wherever a dialog was last: the program's folder, or the home folder that
// the folder picker chose last.
TEST_F(FileDialogs, StartAtTheDesktop) {
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(home));
    static_cast<QDialog*>(dialog)->accept();  // as its button "选择" does
  });
  ASSERT_EQ(pickFolder("选择文件放置位置", false), home);
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    std::string shown;
    bool listed = false;
    whenOpen([&](QFileDialog& dialog) {
      shown = dialog.directory().absolutePath().toStdString();
      listed = listsTheDesktop(dialog, std::chrono::seconds(10));
    });
    d.open();
    EXPECT_EQ(shown, desktop);
    EXPECT_TRUE(listed);
  }
}

// The picker of the learning commands reads the folders of its tree in the
// background and follows their changes: rows that come in above the desktop's,
// from the folders above it or made meanwhile, must not push it out of sight.
TEST_F(FileDialogs, TheFileOrFolderPickerKeepsTheDesktopSelectedInView) {
  std::set<QString> above;  // the folders whose rows lie above the desktop's
  for (QString path = QFileInfo(QString::fromStdString(desktop)).path(); above.insert(path).second;)
    path = QFileInfo(path).path();
  std::string selected;
  bool inView = false, inViewAfterNewRows = false;
  int scrolledAfterUser = -1;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>();
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    std::set<QString> loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& path) { loaded.insert(path); });
    auto rowInView = [tree] {
      QRect row = tree->visualRect(tree->currentIndex());
      return row.isValid() && row.top() >= 0 && row.bottom() < tree->viewport()->height();
    };
    inView = test::pumpUntil([&] { return std::includes(loaded.begin(), loaded.end(), above.begin(), above.end()) && rowInView(); });
    // New folders above the home folder's row, which holds the desktop's.
    auto outerRows = [&] { return model->rowCount(model->index(QString::fromStdString(folder->path()))); };
    const int rowsBefore = outerRows();
    for (int n = 0; n < 40; ++n) EXPECT_TRUE(ensureDirectory(*folder / ("0" + std::to_string(n))));
    inViewAfterNewRows = test::pumpUntil([&] { return outerRows() == rowsBefore + 40 && rowInView(); });
    // Once the user has scrolled, the view stays where the user put it.
    tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    for (int n = 40; n < 80; ++n) EXPECT_TRUE(ensureDirectory(*folder / ("0" + std::to_string(n))));
    EXPECT_TRUE(test::pumpUntil([&] { return outerRows() == rowsBefore + 80; }));
    scrolledAfterUser = tree->verticalScrollBar()->value();
    selected = model->filePath(tree->currentIndex()).toStdString();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  pickFolder("选择待学习的黑文件或文件夹", true);
  for (int n = 0; n < 80; ++n) rmdir((*folder / ("0" + std::to_string(n))).c_str());
  EXPECT_EQ(selected, desktop);
  EXPECT_TRUE(inView);
  EXPECT_TRUE(inViewAfterNewRows);
  EXPECT_EQ(scrolledAfterUser, 0);
}

}  // namespace
}  // namespace korvale::platform::ui
