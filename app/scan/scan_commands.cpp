/*
 * Turns each scan command into root paths in ScanRoots and starts a job over them. The drive-tree
 * command empties the result list first and starts nothing when it finds no root, while the others
 * replace ScanRoots outright.
 */
#include "app/scan/scan_commands.h"

#include "app/scan/drive_tree.h"
#include "app/scan/scan_job.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "platform/known_folders.h"

namespace korvale::app {

namespace {

constexpr int kRoot = 1;

// The checked items as roots: a drive as its mount point, a folder with its path.
void addCheckedItems() {
  ui::TreeList& tree = *树形列表框EX1;
  for (int item : tree.checkedItems()) {
    std::string name = tree.title(item, ui::TreeList::NameElement);
    // An item with no name falls back to its tag, and one with neither is skipped.
    if (name.empty()) name = tree.title(item, ui::TreeList::TagElement);
    if (!name.empty()) ScanRoots.push_back(pathOf(item, name));
  }
}

}  // namespace

void scanSelectedTargets() {
  ScanRoots.clear();
  超级列表框EX1->deleteAllRows();
  // Item 1 is the tree's root: when it is checked, every drive is scanned, whatever else is
  // checked.
  if (树形列表框EX1->checked(kRoot)) {
    ScanRoots = driveList;
  } else {
    addCheckedItems();
  }
  if (ScanRoots.empty()) return;
  startScanJob();
}

void scanDesktop() {
  std::string profile = platform::environmentFolder("userprofile");
  std::string desktop = platform::desktopFolder();
  // A trailing slash is dropped, but a lone "/" is kept.
  if (desktop.size() > 1 && desktop.back() == '/') desktop.pop_back();
  ScanRoots = {desktop, profile + "/Desktop", profile + "/桌面"};
  startScanJob();
}

void scanUserProfile() {
  ScanRoots = {platform::environmentFolder("userprofile")};
  startScanJob();
}

void scanSystemFolder() {
  ScanRoots = {platform::environmentFolder("windir")};
  startScanJob();
}

}  // namespace korvale::app
