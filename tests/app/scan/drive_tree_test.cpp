/*
 * Tests the drive tree in 树形列表框EX1. setDriveSource points it at a mounts file and a sys folder
 * that each test builds, rebuildDriveTree fills it, onTargetTreeClick works the expanders and
 * check boxes, and scanSelectedTargets turns the ticked items into a scan job's roots. Items are
 * numbered from 1 in display order and linked by parentItem, which treeItems and itemNamed walk.
 * Each drive or folder not yet listed holds one placeholder child with an empty name and the tag
 * "|". Expanding replaces the placeholder with the sorted subfolders, and only once. TearDown
 * points the tree back at the system's sources.
 */
#include "app/scan/drive_tree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/scan/scan_commands.h"
#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "tests/app/scan/scan_window.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

constexpr int Name = ui::TreeList::NameElement;
constexpr int Tag = ui::TreeList::TagElement;
constexpr ui::TreeList::Part Expander = ui::TreeList::Part::Expander;
constexpr ui::TreeList::Part CheckBox = ui::TreeList::Part::CheckBox;

// A failed ASSERT returns only from this helper, so the calling test goes on and also reports its
// own failures.
void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// Every item as "name|tag", in item order, with its depth as leading blanks.
std::vector<std::string> treeItems() {
  std::vector<std::string> items;
  // The depth is found by climbing parents until parentItem answers 0. For example, the
  // placeholder under "/" has two parents and prints as "  ||": an empty name, the separator, then
  // the tag "|".
  for (int item = 1; item <= 树形列表框EX1->itemCount(); ++item) {
    int depth = 0;
    for (int parent = 树形列表框EX1->parentItem(item); parent > 0; parent = 树形列表框EX1->parentItem(parent)) ++depth;
    items.push_back(std::string(depth, ' ') + 树形列表框EX1->title(item, Name) + "|" + 树形列表框EX1->title(item, Tag));
  }
  return items;
}

// A fixed disk C whose folder holds Windows (with System32), Data and a hidden
// folder; a CD drive D without a disc (its mount point does not exist); a RAM
// disk and pseudo file systems that are no drives.
class DriveTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::openMainWindow();
    选择框EX1->setChecked(false);
    c = folder / "c";
    d = folder / "d";
    makeFolder(c);
    makeFolder(c + "/Windows");
    makeFolder(c + "/Windows/System32");
    makeFolder(c + "/Data");
    makeFolder(c + "/.hidden");
    test::writeFile(c + "/pagefile.sys", "not a folder");
    makeFolder(folder / "sys");
    // Of these five mounts, the tree is expected to keep the overlay at "/", c and d in file
    // order, and to drop proc and the tmpfs. d is kept even though its mount point does not exist.
    test::writeFile(folder / "mounts", "overlay / overlay rw 0 0\nproc /proc proc rw 0 0\n/dev/sda2 " + c +
                                           " ext4 rw 0 0\n/dev/sr0 " + d + " iso9660 ro 0 0\ntmpfs " +
                                           (folder / "ram") + " tmpfs rw 0 0\n");
    setDriveSource(folder / "mounts", folder / "sys");
    rebuildDriveTree();
  }
  void TearDown() override { setDriveSource("/proc/self/mounts", "/sys"); }

  // Returns the first item in item order with that name, or 0 when there is none.
  int itemNamed(const std::string& name) {
    for (int item = 1; item <= 树形列表框EX1->itemCount(); ++item) {
      if (树形列表框EX1->title(item, Name) == name) return item;
    }
    return 0;
  }

  test::ScratchFolder folder;
  std::string c, d;
};

TEST_F(DriveTreeTest, FillListsEachDriveUnlisted) {
  EXPECT_EQ(driveList, (std::vector<std::string>{"/", c, d}));
  EXPECT_EQ(treeItems(), (std::vector<std::string>{"这台电脑|", " /|", "  ||", " " + c + "|", "  ||", " " + d + "|",
                                                   "  ||"}));
}

TEST_F(DriveTreeTest, ExpandingListsFoldersOnceThenToggles) {
  int drive = itemNamed(c);
  onTargetTreeClick(drive, Expander);
  EXPECT_TRUE(树形列表框EX1->expanded(drive));
  std::vector<std::string> items = treeItems();
  std::vector<std::string> children;
  // The scan stops at the next item whose parent is 1, that is, the next drive.
  for (int item = drive + 1; item <= 树形列表框EX1->itemCount() && 树形列表框EX1->parentItem(item) != 1; ++item) {
    if (树形列表框EX1->parentItem(item) == drive) {
      children.push_back(树形列表框EX1->title(item, Name));
      // Children are still collapsed, so each one's placeholder comes right after it.
      EXPECT_EQ(树形列表框EX1->title(item + 1, Tag), "|");  // each with its own placeholder
    }
  }
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{".hidden", "Data", "Windows"}));

  // Collapsing must keep the count, which shows that the folders were not added a second time.
  int count = 树形列表框EX1->itemCount();
  onTargetTreeClick(drive, Expander);
  EXPECT_FALSE(树形列表框EX1->expanded(drive));
  EXPECT_EQ(树形列表框EX1->itemCount(), count);  // not listed again

  int windows = itemNamed("Windows");
  onTargetTreeClick(windows, Expander);
  int system32 = itemNamed("System32");
  ASSERT_GT(system32, 0);
  EXPECT_EQ(itemPath(system32), c + "/Windows/System32");
  EXPECT_EQ(itemPath(itemNamed("/")), "/");
  // A folder without subfolders: no children, its tag its name, still collapsed.
  onTargetTreeClick(system32, Expander);
  EXPECT_EQ(树形列表框EX1->title(system32, Tag), "System32");
  EXPECT_FALSE(树形列表框EX1->expanded(system32));
  EXPECT_EQ(树形列表框EX1->parentItem(system32 + 1) == system32, false);
}

// Made in an order of their own, so the file system's listing order is not the shown one.
TEST_F(DriveTreeTest, SubfoldersAreListedByNameCaseInsensitivelyThenByteByByte) {
  // The expected order compares ASCII letters without case, so "_x" (0x5F) sorts before "apps".
  // Ties are then broken byte by byte, giving DATA, Data, data. Digits compare as text, so "10"
  // comes before "9". Non-ASCII names follow by their bytes, so Ä comes before ä, and both come
  // before the CJK name.
  const std::string names = c + "/Names";
  makeFolder(names);
  for (const char* name : {"Zeta", "data", "中文", "9", "Windows", "äpfel", "_x", "DATA", ".cache", "apps", "Äpfel",
                           "10", "Data"})
    makeFolder(names + "/" + name);
  onTargetTreeClick(itemNamed(c), Expander);
  int parent = itemNamed("Names");
  onTargetTreeClick(parent, Expander);
  std::vector<std::string> shown;
  for (int item = parent + 1; item <= 树形列表框EX1->itemCount(); ++item)
    if (树形列表框EX1->parentItem(item) == parent) shown.push_back(树形列表框EX1->title(item, Name));
  EXPECT_EQ(shown, (std::vector<std::string>{".cache", "10", "9", "_x", "apps", "DATA", "Data", "data", "Windows", "Zeta",
                                             "Äpfel", "äpfel", "中文"}));
}

// The event is delivered at once and without a release event, which is enough for key handling in
// the tree.
void pressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// The keyboard's way to the expander, for a folder listed already or not yet.
TEST_F(DriveTreeTest, RightAndLeftKeysExpandAndCollapseAFolderAsItsExpanderDoes) {
  auto* widget = static_cast<QTreeWidget*>(树形列表框EX1->widget());
  int drive = itemNamed(c);
  // Child 1 of the root is c, because "/" comes first in driveList.
  widget->setCurrentItem(widget->topLevelItem(0)->child(1));
  pressKey(widget, Qt::Key_Right);
  EXPECT_TRUE(树形列表框EX1->expanded(drive));
  EXPECT_GT(itemNamed("Windows"), 0) << "listed";
  int count = 树形列表框EX1->itemCount();
  pressKey(widget, Qt::Key_Left);
  EXPECT_FALSE(树形列表框EX1->expanded(drive));
  EXPECT_FALSE(widget->currentItem()->isExpanded());
  // Plus and Minus take the same path as Right and Left, and the Qt item's own state follows.
  pressKey(widget, Qt::Key_Plus);
  EXPECT_TRUE(树形列表框EX1->expanded(drive));
  EXPECT_TRUE(widget->currentItem()->isExpanded());
  pressKey(widget, Qt::Key_Minus);
  EXPECT_FALSE(树形列表框EX1->expanded(drive));
  EXPECT_EQ(树形列表框EX1->itemCount(), count) << "not listed again";
}

// The keyboard's way to the check box, and with it to a scan of chosen folders:
// Space on the current item.
TEST_F(DriveTreeTest, SpaceTicksAndUnticksTheCurrentItemAloneAsItsCheckBoxDoes) {
  auto* widget = static_cast<QTreeWidget*>(树形列表框EX1->widget());
  int drive = itemNamed(c);
  onTargetTreeClick(1, Expander);
  onTargetTreeClick(drive, Expander);
  int data = itemNamed("Data");
  // c is the current item, and Space acts only on that item.
  widget->setCurrentItem(widget->topLevelItem(0)->child(1));
  for (bool ticked : {true, false}) {
    QTest::keyClick(widget, Qt::Key_Space);
    EXPECT_EQ(树形列表框EX1->checked(drive), ticked);
    EXPECT_EQ(widget->currentItem()->checkState(0), ticked ? Qt::Checked : Qt::Unchecked) << "as the user sees it";
    EXPECT_EQ(树形列表框EX1->checkedItems(), ticked ? std::vector<int>{drive} : std::vector<int>{})
        << "its parent and children keep their boxes";
  }
  QTest::keyClick(widget, Qt::Key_Down);  // ".hidden", then "Data": listed by name
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Space);
  EXPECT_EQ(树形列表框EX1->checkedItems(), std::vector<int>{data});
  scanSelectedTargets();
  EXPECT_EQ(currentScanJob()->roots, std::vector<std::string>{c + "/Data"});
  ASSERT_TRUE(test::waitForJobEnd());
}

TEST_F(DriveTreeTest, AFolderThatCannotBeListedHasNoChildren) {
  int drive = itemNamed(d);
  int count = 树形列表框EX1->itemCount();
  onTargetTreeClick(drive, Expander);
  // The failed listing removes the placeholder and leaves the drive with no children.
  EXPECT_EQ(树形列表框EX1->itemCount(), count - 1);
  // Its tag becomes its path, marking it as listed, so the later click does not list it again.
  EXPECT_EQ(树形列表框EX1->title(drive, Tag), d);
  EXPECT_FALSE(树形列表框EX1->expanded(drive));
  makeFolder(d);
  makeFolder(d + "/Disc");
  onTargetTreeClick(drive, Expander);  // the disc shows only after "刷新列表"
  EXPECT_EQ(树形列表框EX1->itemCount(), count - 1);
}

TEST_F(DriveTreeTest, CheckedItemsBecomeRoots) {
  int drive = itemNamed(c);
  onTargetTreeClick(drive, Expander);
  // Ticking a child after its parent keeps both ticks, and ticking c leaves the root unticked.
  onTargetTreeClick(drive, CheckBox);
  onTargetTreeClick(itemNamed("Data"), CheckBox);
  EXPECT_TRUE(树形列表框EX1->checked(drive));
  EXPECT_FALSE(树形列表框EX1->checked(1));
  scanSelectedTargets();
  // The roots follow item order: the drive comes before its folder.
  EXPECT_EQ(currentScanJob()->roots, (std::vector<std::string>{c, c + "/Data"}));
  ASSERT_TRUE(test::waitForJobEnd());

  // The root checked with a folder: every drive of the fill and nothing else.
  onTargetTreeClick(1, CheckBox);
  EXPECT_FALSE(树形列表框EX1->checked(itemNamed("/")));  // the children keep their boxes
  scanSelectedTargets();
  std::shared_ptr<ScanJob> job = currentScanJob();
  EXPECT_EQ(job->roots, driveList);
  // The roots now include "/", so the job is stopped rather than left to run through.
  requestScanStop();
  ASSERT_TRUE(test::waitForJobEnd());
}

TEST_F(DriveTreeTest, NothingCheckedClearsTheResultsAndStartsNothing) {
  // A row is added first, so the test shows that an empty selection still clears the results.
  超级列表框EX1->addRow();
  std::shared_ptr<ScanJob> before = currentScanJob();
  scanSelectedTargets();
  EXPECT_EQ(超级列表框EX1->rowCount(), 0);
  // The current job stays the same one, so no new scan was started.
  EXPECT_EQ(currentScanJob(), before);
  EXPECT_FALSE(按钮EX3->disabled());
}

}  // namespace
}  // namespace korvale::app
