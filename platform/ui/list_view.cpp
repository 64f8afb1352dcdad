/*
 * Keeps a multi-column list as a state copy (column titles, rows of cells each with a number, the
 * current row) that every read answers from, and mirrors each change onto a QTreeWidget. Each
 * change goes to detail::change as two steps: one edits the state copy, the other, wrapped by
 * quietly so the widget's own signals are blocked, applies the same edit to the widget. User
 * actions flow the other way: a change of current item writes the row into the state under the
 * state mutex, and a context-menu request passes the row under the pointer to the right-click
 * handler. Rows and columns are counted from 1 in the state and from 0 in the widget.
 */
#include "platform/ui/list_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/control_state.h"

namespace korvale::platform::ui {
namespace {

// A row's cells may be fewer than the columns; a missing cell reads as the empty text. The value
// is never shown in the widget.
struct Row {
  std::vector<std::string> cells;
  std::int64_t value = 0;
};

struct ListState : detail::ControlState {
  void showCaption(QWidget*, const QString&) override {}
  std::vector<std::string> columns;
  std::vector<Row> rows;
  // 0 for none, else a row number counted from 1.
  int current = 0;
  std::function<void(int)> rightClickHandler;  // GUI thread only
};

// With 3 rows, rows 1 to 3 are valid; 0 and 4 are not.
bool validRow(const ListState& s, int row) { return row >= 1 && row <= static_cast<int>(s.rows.size()); }

// A column past the stored cells answers "": a row written only up to column 2 reads "" in column
// 5.
std::string cellOf(const Row& row, int column) {
  return column >= 1 && column <= static_cast<int>(row.cells.size()) ? row.cells[column - 1] : std::string();
}

QTreeWidget* view(QWidget* widget) { return static_cast<QTreeWidget*>(widget); }

std::shared_ptr<ListState> listState(const std::shared_ptr<detail::ControlState>& state) {
  return std::static_pointer_cast<ListState>(state);
}

// The widget's own signals during a change from the program must not write
// back into the state copy, which is already ahead of the widget.
template <typename Apply>
auto quietly(Apply apply) {
  // The blocker lives until apply returns, so every signal that the apply makes the widget emit is
  // dropped.
  return [apply = std::move(apply)](ListState& s, QWidget* w) mutable {
    QSignalBlocker blocker(w);
    apply(s, view(w));
  };
}

// The list starts with no columns, since insertColumn appends them one at a time. It is flat (no
// root decoration), and its context menu is custom, so that customContextMenuRequested fires.
QWidget* makeWidget(QWidget* parent) {
  auto* widget = new QTreeWidget(parent);
  widget->setColumnCount(0);
  widget->setRootIsDecorated(false);
  widget->setUniformRowHeights(true);
  widget->setSelectionMode(QAbstractItemView::SingleSelection);
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  // Without stretching, each column keeps the width that insertColumn gave it.
  widget->header()->setStretchLastSection(false);
  return widget;
}

}  // namespace

ListView::ListView(Control& parent, int x, int y, int width, int height)
    : Control(detail::placed<ListState>(x, y, width, height)) {
  // Only the constructor holds the state strongly; the slots capture a weak pointer, so a
  // connection never keeps the state alive after the control is gone.
  auto state = listState(state_);
  auto* widget = view(makeWidget(parent.widget()));
  detail::attach(state_, widget);
  std::weak_ptr<ListState> weak = state;
  QObject::connect(widget, &QTreeWidget::currentItemChanged, widget, [weak, widget](QTreeWidgetItem* item) {
    auto held = weak.lock();
    if (!held) return;
    std::lock_guard lock(detail::stateMutex());
    // A null item, or one the widget no longer lists (index -1), gives row 0.
    int row = item ? widget->indexOfTopLevelItem(item) + 1 : 0;
    // The state copy may already be ahead of the widget, for instance after a deleteAllRows that
    // the widget has not applied yet; a row the state no longer has is stored as 0.
    held->current = validRow(*held, row) ? row : 0;
  });
  QObject::connect(widget, &QTreeWidget::customContextMenuRequested, widget, [weak, widget](const QPoint& at) {
    auto held = weak.lock();
    if (!held || !held->rightClickHandler) return;
    detail::flushOrSchedule();  // the widget shows every change made so far
    QTreeWidgetItem* item = widget->itemAt(at);
    // The handler runs on the GUI thread without the state lock held.
    held->rightClickHandler(item ? widget->indexOfTopLevelItem(item) + 1 : 0);
  });
}

void ListView::insertColumn(const std::string& title, int width) {
  detail::change(
      listState(state_), [title](ListState& s) { s.columns.push_back(title); },
      quietly([title = detail::toQt(title), width](ListState&, QTreeWidget* w) {
        // The new column's index is the widget's own count. Changes reach the widget in the order
        // they were made, so this matches the push_back order in the state.
        int column = w->columnCount();
        w->setColumnCount(column + 1);
        w->headerItem()->setText(column, title);
        w->setColumnWidth(column, width);
      }));
}

int ListView::columnCount() const {
  return detail::read(listState(state_), [](const ListState& s) { return static_cast<int>(s.columns.size()); });
}

std::string ListView::columnTitle(int column) const {
  return detail::read(listState(state_), [column](const ListState& s) {
    return column >= 1 && column <= static_cast<int>(s.columns.size()) ? s.columns[column - 1] : std::string();
  });
}

int ListView::addRow() {
  int number = 0;
  detail::change(
      listState(state_),
      [&number](ListState& s) {
        s.rows.emplace_back();
        // The state step fills in the number before change returns, and the widget step adds the
        // matching empty item at the end.
        number = static_cast<int>(s.rows.size());
      },
      quietly([](ListState&, QTreeWidget* w) { w->addTopLevelItem(new QTreeWidgetItem()); }));
  return number;
}

int ListView::rowCount() const {
  return detail::read(listState(state_), [](const ListState& s) { return static_cast<int>(s.rows.size()); });
}

std::string ListView::cell(int row, int column) const {
  return detail::read(listState(state_), [row, column](const ListState& s) {
    return validRow(s, row) ? cellOf(s.rows[row - 1], column) : std::string();
  });
}

// Key column 0 means no key check, so the cell is always set when row and column are valid.
void ListView::setCell(int row, int column, const std::string& text) { setCellIf(row, column, text, 0, ""); }

std::vector<std::string> ListView::rowCells(int row) const {
  return detail::read(listState(state_), [row](const ListState& s) {
    if (!validRow(s, row)) return std::vector<std::string>();
    std::vector<std::string> cells = s.rows[row - 1].cells;
    // Padding to the column count: a row written up to column 2 of 4 gives 4 texts, the last two
    // empty. Cells written past the last column are kept.
    cells.resize(std::max(cells.size(), s.columns.size()));
    return cells;
  });
}

std::vector<std::string> ListView::columnCells(int column) const {
  return detail::read(listState(state_), [column](const ListState& s) {
    std::vector<std::string> texts;
    texts.reserve(s.rows.size());
    for (const Row& row : s.rows) texts.push_back(cellOf(row, column));
    return texts;
  });
}

// Key column 0 sets the cell unconditionally.
bool ListView::setCellIf(int row, int column, const std::string& text, int keyColumn, const std::string& keyText) {
  // A column below 1 is refused at once; the row is checked inside the state step.
  if (column < 1) return false;
  // Decided with the state copy; the widget follows only a change that was made.
  auto set = std::make_shared<bool>(false);
  detail::change(
      listState(state_),
      [&](ListState& s) {
        if (!validRow(s, row)) return;
        // With keyColumn 1 and keyText "a.txt", a row whose first cell now reads "b.txt" is left
        // alone, and false is answered.
        if (keyColumn >= 1 && cellOf(s.rows[row - 1], keyColumn) != keyText) return;
        auto& cells = s.rows[row - 1].cells;
        // Grows the row as needed: writing column 5 of a 2-cell row leaves cells 3 and 4 empty.
        if (static_cast<int>(cells.size()) < column) cells.resize(column);
        cells[column - 1] = text;
        *set = true;
      },
      quietly([row, column, set, shown = detail::toQt(text)](ListState&, QTreeWidget* w) {
        // The flag is shared because the widget step may run later on the GUI thread; when the
        // state step refused, the widget stays as it was.
        if (!*set) return;
        if (QTreeWidgetItem* item = w->topLevelItem(row - 1)) item->setText(column - 1, shown);
      }));
  return *set;
}

void ListView::deleteAllRows() {
  detail::change(
      listState(state_),
      [](ListState& s) {
        s.rows.clear();
        // The current row goes with the rows, back to none.
        s.current = 0;
      },
      quietly([](ListState&, QTreeWidget* w) { w->clear(); }));
}

int ListView::currentRow() const {
  return detail::read(listState(state_), [](const ListState& s) { return s.current; });
}

void ListView::setCurrentRow(int row) {
  // An invalid row stores 0; topLevelItem(-1) is null, so the widget's current item is cleared
  // too.
  detail::change(
      listState(state_), [row](ListState& s) { s.current = validRow(s, row) ? row : 0; },
      quietly([row](ListState&, QTreeWidget* w) {
        // Qt scrolls the new current row's first cell into view; the user's
        // sideways scroll stays, so the last column that an action writes
        // is still in sight.
        QScrollBar* across = w->horizontalScrollBar();
        int left = across->value();
        w->setCurrentItem(w->topLevelItem(row - 1));
        across->setValue(left);
      }));
}

std::int64_t ListView::rowValue(int row) const {
  return detail::read(listState(state_),
                      [row](const ListState& s) { return validRow(s, row) ? s.rows[row - 1].value : 0; });
}

void ListView::setRowValue(int row, std::int64_t value) {
  detail::change(
      listState(state_),
      [row, value](ListState& s) {
        // The widget step is empty because the value is never shown.
        if (validRow(s, row)) s.rows[row - 1].value = value;
      },
      [](ListState&, QWidget*) {});
}

void ListView::refresh() {
  // Nothing changes in the state; the step only asks the viewport to repaint.
  detail::change(
      listState(state_), [](ListState&) {}, [](ListState&, QWidget* w) { view(w)->viewport()->update(); });
}

void ListView::onRightClick(std::function<void(int)> handler) {
  // The handler is stored without the state mutex and is only read on the GUI thread.
  listState(state_)->rightClickHandler = std::move(handler);
}

}  // namespace korvale::platform::ui
