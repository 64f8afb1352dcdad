#pragma once

#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/ui_queue.h"

// Inside of the control stand-ins (Qt side).
namespace korvale::platform::ui::detail {

inline QString toQt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string fromQt(const QString& text) { return text.toStdString(); }
// The system's texts end lines with "\r\n"; the widgets with "\n".
QString toDisplayText(const std::string& text);

struct ControlState {
  virtual ~ControlState() = default;
  // How this kind of widget shows its caption.
  virtual void showCaption(QWidget* widget, const QString& caption);

  QPointer<QWidget> widget;  // GUI thread only
  std::function<void()> clickHandler;  // GUI thread only
  // The copy that any thread reads; under stateMutex().
  std::string caption;
  bool disabled = false;
  bool visible = true;
  int x = 0, y = 0, w = 0, h = 0;
};

// A fresh state of a control at its place, with its first caption.
template <typename State = ControlState>
std::shared_ptr<State> placed(int x, int y, int width, int height, const std::string& caption = "") {
  auto state = std::make_shared<State>();
  state->x = x;
  state->y = y;
  state->w = width;
  state->h = height;
  state->caption = caption;
  return state;
}

// Changes the state copy with `mirror` and queues `apply` for the widget, both
// in one step under stateMutex(), then applies or schedules the queue.
template <typename State, typename Mirror, typename Apply>
void change(const std::shared_ptr<State>& state, Mirror mirror, Apply apply) {
  {
    std::lock_guard lock(stateMutex());
    mirror(*state);
    enqueueLocked([state, apply = std::move(apply)]() mutable {
      if (state->widget) apply(*state, state->widget.data());
    });
  }
  flushOrSchedule();
}

template <typename State, typename Read>
auto read(const std::shared_ptr<State>& state, Read reader) {
  std::lock_guard lock(stateMutex());
  return reader(static_cast<const State&>(*state));
}

// The program's emblem, for the picture box and the window icon.
void paintShield(QPainter& painter, int width, int height);

// Places the new widget as the state says and connects it to the state's life.
void attach(const std::shared_ptr<ControlState>& state, QWidget* widget);

// GUI thread: the window that message boxes open centred on. The program's
// window while it is shown, rather than the active window: none is active in
// the moment after a file dialog or another box closed.
QWidget* ownerWindow();

}  // namespace korvale::platform::ui::detail
