/*
 * Implements the checked tree list over a QTreeWidget with two parallel lists: `items`, the flat
 * depth-first copy that every read uses, and `widgetItems`, the Qt items in the same order. Each
 * change gives detail::change a state lambda that edits `items` and a widget lambda, wrapped by
 * quietly, that repeats the edit on the widget. The two lambdas pass results to each other through
 * shared_ptr captures. ClickFilter sits on both the tree and its viewport, swallows double-clicks,
 * and turns presses and the expand, collapse and Space keys into calls to the click handler, so
 * the tree never expands or ticks an item by itself.
 */
#include "platform/ui/tree_list.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include "platform/ui/control_state.h"

namespace korvale::platform::ui {
namespace {

// An item's parent is the nearest earlier item with a smaller depth; top items have depth 0.
struct Item {
  int depth = 0;
  std::string name;
  std::string tag;
  bool checked = false;
  bool expanded = false;
};

struct TreeState : detail::ControlState {
  void showCaption(QWidget*, const QString&) override {}
  std::vector<Item> items;                                // in item order; under stateMutex
  std::vector<QTreeWidgetItem*> widgetItems;              // the same order; GUI thread only
  std::function<void(int, TreeList::Part)> clickHandler;  // GUI thread only
};

// Item numbers are 1-based, so 0 and anything above the item count fail.
bool valid(const TreeState& s, int item) { return item >= 1 && item <= static_cast<int>(s.items.size()); }

// One past the last item of the subtree of item index `index` (0-based).
std::size_t subtreeEnd(const std::vector<Item>& items, std::size_t index) {
  // With depths [0,1,2,1,0] and index 1: end starts at 2, depth 2 > 1 moves it to 3, depth 1 is
  // not > 1, so the answer is 3.
  std::size_t end = index + 1;
  while (end < items.size() && items[end].depth > items[index].depth) ++end;
  return end;
}

std::shared_ptr<TreeState> treeState(const std::shared_ptr<detail::ControlState>& state) {
  // The constructor creates the state with placed<TreeState>, which is what makes this downcast
  // sound.
  return std::static_pointer_cast<TreeState>(state);
}

QTreeWidget* view(QWidget* widget) { return static_cast<QTreeWidget*>(widget); }

template <typename Apply>
auto quietly(Apply apply) {
  return [apply = std::move(apply)](TreeState& s, QWidget* w) mutable {
    // Blocks the tree's signals while the change is applied, so programmatic setText and setData
    // calls emit nothing.
    QSignalBlocker blocker(w);
    apply(s, view(w));
  };
}

// Tells the parts of an item apart and reports the click; the tree itself
// neither expands nor ticks anything. The keys that expand or collapse an item
// (Right and "+", Left and "-") are reported as a click on its expander, so an
// item whose subfolders are not listed yet is listed as a click lists it; Space
// as a click on its check box, the keyboard's only way to tick an item.
class ClickFilter : public QObject {
 public:
  ClickFilter(QTreeWidget* tree, std::weak_ptr<TreeState> state) : QObject(tree), tree_(tree), state_(std::move(state)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A double-click is consumed outright, so Qt's own double-click handling never reaches the
    // tree.
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() == QEvent::MouseButtonPress) return mousePress(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::KeyPress) return keyPress(static_cast<QKeyEvent*>(event));
    return false;
  }

 private:
  // The item's number, 0 for none.
  static int numberOf(const TreeState& state, QTreeWidgetItem* item) {
    auto found = std::find(state.widgetItems.begin(), state.widgetItems.end(), item);
    // The number is the position in widgetItems plus 1, found by a linear search; a press on empty
    // space gives a null item and so 0.
    return item && found != state.widgetItems.end() ? static_cast<int>(found - state.widgetItems.begin()) + 1 : 0;
  }

  bool mousePress(QMouseEvent* press) {
    auto held = state_.lock();
    if (!held || !held->clickHandler) return false;
    // Applies the queued widget changes before hit-testing, so widgetItems and the visible rows
    // match every change made so far.
    detail::flushOrSchedule();  // the widget shows every change made so far
    QPoint at = press->position().toPoint();
    QTreeWidgetItem* hit = tree_->itemAt(at);
    int number = numberOf(*held, hit);
    if (number == 0) return false;
    QRect rect = tree_->visualItemRect(hit);
    int indicator = tree_->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
    // The part is chosen by x. Left of the item's rect is the indentation where the branch
    // expander is drawn; then comes the indicator width plus 6 pixels for the check box; the rest
    // is the name. With rect.left() 40 and an indicator width of 13, the check box spans 40 to 58:
    // x 30 is Expander, 45 is CheckBox, 60 is Name.
    TreeList::Part part = at.x() < rect.left()               ? TreeList::Part::Expander
                          : at.x() < rect.left() + indicator ? TreeList::Part::CheckBox
                                                             : TreeList::Part::Name;
    held->clickHandler(number, part);
    // Presses on the name pass through, so Qt still selects the item and makes it current; presses
    // on the expander or check box stop here.
    return part != TreeList::Part::Name;
  }

  // Other keys, and Right on an expanded item or Left on a collapsed one, move
  // as Qt moves: to the first child, to the parent.
  bool keyPress(QKeyEvent* key) {
    bool tick = key->key() == Qt::Key_Space;
    bool expand = key->key() == Qt::Key_Right || key->key() == Qt::Key_Plus;
    bool collapse = key->key() == Qt::Key_Left || key->key() == Qt::Key_Minus;
    if (!tick && !expand && !collapse) return false;
    auto held = state_.lock();
    if (!held || !held->clickHandler) return false;
    detail::flushOrSchedule();
    QTreeWidgetItem* current = tree_->currentItem();
    int number = numberOf(*held, current);
    // A key that matches the current state passes on to Qt's own movement. Right on a collapsed
    // item has isExpanded() false and expand true, so it is reported; Right on an expanded item is
    // not.
    if (number == 0 || (!tick && current->isExpanded() == expand)) return false;
    held->clickHandler(number, tick ? TreeList::Part::CheckBox : TreeList::Part::Expander);
    return true;
  }

  QTreeWidget* tree_;
  std::weak_ptr<TreeState> state_;
};

}  // namespace

// setItemsExpandable(false) keeps the user from expanding items through the widget; only
// setExpanded changes that.
TreeList::TreeList(Control& parent, int x, int y, int width, int height) : Control(detail::placed<TreeState>(x, y, width, height)) {
  auto* widget = new QTreeWidget(parent.widget());
  widget->setHeaderHidden(true);
  widget->setColumnCount(1);
  widget->setItemsExpandable(false);
  widget->setExpandsOnDoubleClick(false);
  widget->setRootIsDecorated(true);
  detail::attach(state_, widget);
  // The filter is parented to the tree and holds only a weak_ptr, so a click that arrives after
  // the state is gone is ignored.
  auto* filter = new ClickFilter(widget, treeState(state_));
  // Mouse presses arrive at the viewport and key presses at the tree itself, so the filter is
  // installed on both.
  widget->viewport()->installEventFilter(filter);
  widget->installEventFilter(filter);
}

int TreeList::addItem(int parent) {
  // The widget change needs the place that the state change finds; both are
  // made in one step, so no other change can come between them.
  auto place = std::make_shared<std::ptrdiff_t>(-1);
  detail::change(
      treeState(state_),
      [parent, place](TreeState& s) {
        if (parent != 0 && !valid(s, parent)) return;
        Item item;
        std::size_t at = s.items.size();
        if (parent != 0) {
          // Inserting at the parent's subtreeEnd makes the new item its last child. With depths
          // [0,1,1,0] and parent 1, the item goes in at index 3 with depth 1 and gets number 4;
          // the old item 4 becomes 5.
          at = subtreeEnd(s.items, parent - 1);
          item.depth = s.items[parent - 1].depth + 1;
        }
        s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), item);
        *place = static_cast<std::ptrdiff_t>(at);
      },
      quietly([parent, place](TreeState& s, QTreeWidget* w) {
        if (*place < 0) return;
        auto* created = new QTreeWidgetItem();
        created->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        created->setData(0, Qt::CheckStateRole, Qt::Unchecked);
        if (parent == 0) w->addTopLevelItem(created);
        else s.widgetItems[parent - 1]->addChild(created);
        s.widgetItems.insert(s.widgetItems.begin() + *place, created);
      }));
  // `place` is still -1 when the parent was invalid, so the call answers 0.
  return static_cast<int>(*place) + 1;
}

void TreeList::deleteItem(int item) {
  struct Range {
    std::ptrdiff_t begin = 0, end = 0;
  };
  auto range = std::make_shared<Range>();
  detail::change(
      treeState(state_),
      [item, range](TreeState& s) {
        if (item == 0) {
          s.items.clear();
          return;
        }
        if (!valid(s, item)) return;
        range->begin = item - 1;
        // The range covers the item and all its descendants.
        range->end = static_cast<std::ptrdiff_t>(subtreeEnd(s.items, static_cast<std::size_t>(range->begin)));
        s.items.erase(s.items.begin() + range->begin, s.items.begin() + range->end);
      },
      quietly([item, range](TreeState& s, QTreeWidget* w) {
        if (item == 0) {
          w->clear();
          s.widgetItems.clear();
          return;
        }
        // The range is left at 0..0 only when the item was invalid, so nothing is removed.
        if (range->begin == range->end) return;
        // Deleting the QTreeWidgetItem takes its children with it, so the rest of the range is
        // only erased from the list, never deleted one by one.
        delete s.widgetItems[static_cast<std::size_t>(range->begin)];  // its children go with it
        s.widgetItems.erase(s.widgetItems.begin() + range->begin, s.widgetItems.begin() + range->end);
      }));
}

int TreeList::itemCount() const {
  return detail::read(treeState(state_), [](const TreeState& s) { return static_cast<int>(s.items.size()); });
}

std::string TreeList::title(int item, int element) const {
  return detail::read(treeState(state_), [item, element](const TreeState& s) {
    if (!valid(s, item)) return std::string();
    if (element == NameElement) return s.items[item - 1].name;
    if (element == TagElement) return s.items[item - 1].tag;
    return std::string();
  });
}

void TreeList::setTitle(int item, int element, const std::string& text) {
  // Elements other than 3 and 4 are rejected before any change is queued.
  if (element != NameElement && element != TagElement) return;
  detail::change(
      treeState(state_),
      [item, element, text](TreeState& s) {
        if (!valid(s, item)) return;
        (element == NameElement ? s.items[item - 1].name : s.items[item - 1].tag) = text;
      },
      quietly([item, element, shown = detail::toQt(text)](TreeState& s, QTreeWidget*) {
        // Only the name is shown, so a tag change alters the state copy alone. Bounds are checked
        // against widgetItems because this lambda does not use `items`.
        if (element == NameElement && item >= 1 && item <= static_cast<int>(s.widgetItems.size()))
          s.widgetItems[item - 1]->setText(0, shown);
      }));
}

int TreeList::parentItem(int item) const {
  return detail::read(treeState(state_), [item](const TreeState& s) {
    if (!valid(s, item)) return 0;
    int depth = s.items[item - 1].depth;
    // Walks back to the nearest item with a smaller depth. With depths [0,1,2,1] and item 4 (depth
    // 1), items 3 and 2 are passed over and 1 is answered.
    for (int i = item - 1; i >= 1; --i)
      if (s.items[i - 1].depth < depth) return i;
    return 0;
  });
}

bool TreeList::expanded(int item) const {
  return detail::read(treeState(state_),
                      [item](const TreeState& s) { return valid(s, item) && s.items[item - 1].expanded; });
}

void TreeList::setExpanded(int item, bool expanded) {
  detail::change(
      treeState(state_),
      [item, expanded](TreeState& s) {
        if (valid(s, item)) s.items[item - 1].expanded = expanded;
      },
      quietly([item, expanded](TreeState& s, QTreeWidget*) {
        if (item >= 1 && item <= static_cast<int>(s.widgetItems.size())) s.widgetItems[item - 1]->setExpanded(expanded);
      }));
}

bool TreeList::checked(int item) const {
  return detail::read(treeState(state_),
                      [item](const TreeState& s) { return valid(s, item) && s.items[item - 1].checked; });
}

void TreeList::setChecked(int item, bool checked) {
  detail::change(
      treeState(state_),
      [item, checked](TreeState& s) {
        if (valid(s, item)) s.items[item - 1].checked = checked;
      },
      quietly([item, checked](TreeState& s, QTreeWidget*) {
        if (item >= 1 && item <= static_cast<int>(s.widgetItems.size()))
          s.widgetItems[item - 1]->setData(0, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
      }));
}

std::vector<int> TreeList::checkedItems() const {
  return detail::read(treeState(state_), [](const TreeState& s) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < s.items.size(); ++i)
      if (s.items[i].checked) numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
  });
}

void TreeList::refresh() {
  detail::change(
      treeState(state_), [](TreeState&) {}, [](TreeState&, QWidget* w) { view(w)->viewport()->update(); });
}

void TreeList::onItemClick(std::function<void(int, Part)> handler) {
  // Set directly without the lock: the handler is touched only on the GUI thread.
  treeState(state_)->clickHandler = std::move(handler);
}

}  // namespace korvale::platform::ui
