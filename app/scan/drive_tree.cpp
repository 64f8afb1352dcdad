#include "app/scan/drive_tree.h"

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "platform/drive_list.h"
#include "platform/folder_walk.h"
#include "platform/ui/name_order.h"

namespace korvale::app {

namespace {

constexpr int kRoot = 1;
constexpr char kPlaceholderTag[] = "|";

std::string mountTable = "/proc/self/mounts";
std::string sysRoot = "/sys";

// Adds a drive or folder item under `parent` with the placeholder that marks it unlisted.
void addUnlistedItem(ui::TreeList& tree, int parent, const std::string& name) {
  int item = tree.addItem(parent);
  int placeholder = tree.addItem(item);
  tree.setTitle(item, ui::TreeList::NameElement, name);
  tree.setTitle(placeholder, ui::TreeList::TagElement, kPlaceholderTag);
}

void listItem(ui::TreeList& tree, int item) {
  // The tree never follows a link below a drive, as the scan does not.
  bool drive = tree.parentItem(item) == kRoot;
  platform::FolderLevel listing =
      platform::listFolderLevel(itemPath(item), drive ? platform::FolderLink::Follow : platform::FolderLink::Refuse);
  // Users read a folder tree by name; the file system lists in an order of its own.
  ui::sortByName(listing.folders);
  for (const std::string& name : listing.folders) addUnlistedItem(tree, item, name);
  if (listing.folders.empty()) {
    tree.setTitle(item, ui::TreeList::TagElement, tree.title(item, ui::TreeList::NameElement));
  }
  tree.deleteItem(item + 1);  // the placeholder: still the first child
}

}  // namespace

void setDriveSource(const std::string& table, const std::string& sys) {
  mountTable = table;
  sysRoot = sys;
}

void rebuildDriveTree() {
  ui::TreeList& tree = *树形列表框EX1;
  tree.deleteItem(0);
  int root = tree.addItem(0);
  driveList.clear();
  for (const platform::Drive& drive : platform::readDrives(mountTable, sysRoot)) driveList.push_back(drive.path);
  for (const std::string& drive : driveList) addUnlistedItem(tree, root, drive);
  tree.setTitle(root, ui::TreeList::NameElement, "这台电脑");
  tree.refresh();
}

std::string pathOf(int item, const std::string& leaf) {
  ui::TreeList& tree = *树形列表框EX1;
  std::string path = leaf;
  for (int parent = tree.parentItem(item); parent > kRoot; parent = tree.parentItem(parent)) {
    path = platform::joinPath(tree.title(parent, ui::TreeList::NameElement), path);
  }
  return path;
}

std::string itemPath(int item) { return pathOf(item, 树形列表框EX1->title(item, ui::TreeList::NameElement)); }

void onTargetTreeClick(int item, ui::TreeList::Part part) {
  ui::TreeList& tree = *树形列表框EX1;
  if (part == ui::TreeList::Part::Expander) {
    bool unlisted = tree.title(item + 1, ui::TreeList::TagElement) == kPlaceholderTag;
    bool hadChildren = true;
    if (unlisted) {
      listItem(tree, item);
      hadChildren = tree.title(item, ui::TreeList::TagElement).empty();
    }
    if (hadChildren) tree.setExpanded(item, !tree.expanded(item));
  } else if (part == ui::TreeList::Part::CheckBox) {
    tree.setChecked(item, !tree.checked(item));
  }
  tree.refresh();
}

}  // namespace korvale::app
