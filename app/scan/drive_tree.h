#pragma once

#include <string>

#include "platform/ui/tree_list.h"

// The drive tree of the scan page: the computer, its drives and, listed by
// name the first time each is expanded, their folders, every item with a check box.
namespace korvale::app {

// Where the drives are read from: the mount table and the sysfs folder that
// tells removable disks (the machine's own unless a test names fixtures).
void setDriveSource(const std::string& mountTable, const std::string& sysRoot);

// "刷新列表", and the fill at start-up: the root "这台电脑" with one unlisted
// item per drive.
void rebuildDriveTree();

// A click on an item: on the expander it lists an unlisted item's subfolders
// once, then toggles it; on the check box it toggles that alone.
void onTargetTreeClick(int item, platform::ui::TreeList::Part part);

// The path of a drive or folder item: its drive and the folder names below it.
std::string itemPath(int item);
// `leaf` under the names of the item's ancestors below the root, as itemPath
// joins them (itemPath(item) is pathOf(item, the item's own name)).
std::string pathOf(int item, const std::string& leaf);

}  // namespace korvale::app
