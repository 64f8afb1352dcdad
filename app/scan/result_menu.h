#pragma once

// The result list's actions: the menu of a right click on a row and "处理病毒".
namespace korvale::app {

// GUI thread, once the controls exist: connects the result list's right click
// and "处理病毒", and lets a closing window end the worker that button starts.
void connectResultHandlers();

// The right click: row 0 (no row under the pointer) does nothing; otherwise the
// row becomes the current one and the result menu pops up at the pointer.
void showResultMenu(int row);

// The result menu's callback, on the current row: 1 "解决误报" (learned as clean,
// then "已忽略"), 2 "隔离", 3 "删除", 4 "忽略". Each writes the row's status.
void applyResultAction(int item);

}  // namespace korvale::app
