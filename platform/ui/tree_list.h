#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace korvale::platform::ui {

// The tree list with a check box on every item. Items are numbered from 1 in
// display order over all items, collapsed or not: a parent right before its
// children, an item's whole subtree before its next sibling. Adding or deleting
// an item renumbers the items after it. Each item has two texts: element 3, the
// name that is shown, and element 4, a tag that is not. Reads outside the tree
// answer the empty text, 0 or false; changes outside it do nothing.
class TreeList : public Control {
 public:
  static constexpr int NameElement = 3;
  static constexpr int TagElement = 4;
  // The part of an item that a click lands on.
  enum class Part : int { Expander = 1, CheckBox = 2, Name = 3 };

  TreeList(Control& parent, int x, int y, int width, int height);

  // Adds an item as the last child of `parent` (0: a new top item, after every
  // item) and answers its number; 0 when `parent` does not exist.
  int addItem(int parent);
  // Deletes the item with its subtree; 0 deletes every item.
  void deleteItem(int item);
  int itemCount() const;

  std::string title(int item, int element) const;
  void setTitle(int item, int element, const std::string& text);
  // The parent's number; 0 for a top item.
  int parentItem(int item) const;
  bool expanded(int item) const;
  void setExpanded(int item, bool expanded);
  bool checked(int item) const;
  void setChecked(int item, bool checked);
  // The number of every checked item, in item order.
  std::vector<int> checkedItems() const;

  void refresh();

  // A click on an item, on the GUI thread: its number and the part clicked. A
  // key that expands the current item (Right, "+") while it is collapsed, or
  // collapses it (Left, "-") while it is expanded, is reported as a click on
  // its expander, and Space as a click on its check box. The tree changes
  // nothing by itself.
  void onItemClick(std::function<void(int item, Part part)> handler);
};

}  // namespace korvale::platform::ui
