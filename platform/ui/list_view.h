#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace korvale::platform::ui {

// The multi-column list. Rows and columns are numbered from 1; a read outside
// the list answers the empty text (or 0), a change outside it does nothing.
class ListView : public Control {
 public:
  ListView(Control& parent, int x, int y, int width, int height);

  void insertColumn(const std::string& title, int width);
  int columnCount() const;
  std::string columnTitle(int column) const;

  // Adds an empty row at the end and answers its number.
  int addRow();
  int rowCount() const;
  std::string cell(int row, int column) const;
  void setCell(int row, int column, const std::string& text);
  // Every cell of one row, read in one step (empty when there is no such row).
  std::vector<std::string> rowCells(int row) const;
  // One column of every row, read in one step: as many texts as there are rows.
  std::vector<std::string> columnCells(int column) const;
  // Sets the cell only while the row's `keyColumn` reads `keyText`, checked and
  // set in one step, so a row that meanwhile shows something else keeps its cells.
  bool setCellIf(int row, int column, const std::string& text, int keyColumn, const std::string& keyText);
  void deleteAllRows();

  // The current row: 0 for none. A click of the user or setCurrentRow sets it.
  int currentRow() const;
  void setCurrentRow(int row);

  // A number that the program keeps with each row.
  std::int64_t rowValue(int row) const;
  void setRowValue(int row, std::int64_t value);

  // Redraws the list.
  void refresh();

  // The right-click event, on the GUI thread: the row under the pointer, 0 when none.
  void onRightClick(std::function<void(int row)> handler);
};

}  // namespace korvale::platform::ui
