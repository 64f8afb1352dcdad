#pragma once

#include <functional>
#include <memory>
#include <string>

namespace korvale::platform::ui {

// A pop-up menu. It can be made before any window exists; items are numbered
// from 1 in the order they were added, and the callback receives the number of
// the chosen item on the GUI thread.
class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  void setCallback(std::function<void(int item)> callback);
  void addItem(const std::string& text);
  int itemCount() const;
  std::string itemText(int item) const;
  // Pops the menu up at the mouse pointer (GUI thread: returns when it closes).
  void popup();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace korvale::platform::ui
