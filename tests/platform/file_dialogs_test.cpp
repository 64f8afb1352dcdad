// The picker of the learning commands, as the user works it: the tree, the
// edit field and the two buttons of the real dialog.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "platform/file_io.h"
#include "platform/ui/file_dialogs.h"
#include "tests/support/files.h"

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

}  // namespace
}  // namespace korvale::platform::ui
