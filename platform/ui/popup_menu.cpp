/*
 * Holds a pop-up menu's items and callback under the menu's own mutex, so they can be set from any
 * thread before a window exists. popup copies both under that lock and shows the menu on the GUI
 * thread, either directly or through runModalOnGuiThread. The chosen number, counted from 1,
 * reaches the callback only when it names an item.
 */
#include "platform/ui/popup_menu.h"

#include <QCursor>
#include <QMenu>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/control_state.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/test_answers.h"

namespace korvale::platform::ui {

struct PopupMenu::State {
  std::mutex mutex;
  std::vector<std::string> items;
  std::function<void(int)> callback;
};

namespace {

void popupOnGuiThread(const std::vector<std::string>& items, const std::function<void(int)>& callback) {
  int chosen = 0;
  // When answerFor yields a number, it stands for the user's choice and no menu is shown.
  if (auto answer = detail::answerFor({"menu", "", "", 0, ""})) {
    chosen = *answer;
  } else {
    QMenu menu;
    for (const auto& text : items) menu.addAction(detail::toQt(text));
    // The action's index plus one; a menu closed without a choice gives a null action and leaves
    // 0.
    if (QAction* action = menu.exec(QCursor::pos())) chosen = static_cast<int>(menu.actions().indexOf(action)) + 1;
  }
  // A choice of 0 or past the last item, or a missing callback, calls nothing.
  if (chosen >= 1 && chosen <= static_cast<int>(items.size()) && callback) callback(chosen);
}

}  // namespace

PopupMenu::PopupMenu() : state_(std::make_shared<State>()) {}
PopupMenu::~PopupMenu() = default;

void PopupMenu::setCallback(std::function<void(int)> callback) {
  std::lock_guard lock(state_->mutex);
  state_->callback = std::move(callback);
}

void PopupMenu::addItem(const std::string& text) {
  std::lock_guard lock(state_->mutex);
  state_->items.push_back(text);
}

int PopupMenu::itemCount() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->items.size());
}

std::string PopupMenu::itemText(int item) const {
  std::lock_guard lock(state_->mutex);
  return item >= 1 && item <= static_cast<int>(state_->items.size()) ? state_->items[item - 1] : std::string();
}

void PopupMenu::popup() {
  std::vector<std::string> items;
  std::function<void(int)> callback;
  {
    std::lock_guard lock(state_->mutex);
    // The copies let the menu and callback run without the lock held, and an item added meanwhile
    // does not change an open menu. From another thread, popup returns without waiting for the
    // choice.
    items = state_->items;
    callback = state_->callback;
  }
  if (isGuiThread()) popupOnGuiThread(items, callback);
  else runModalOnGuiThread([items, callback] { popupOnGuiThread(items, callback); });
}

}  // namespace korvale::platform::ui
