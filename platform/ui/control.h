#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

// The stand-ins for the skinned controls: thin objects over Qt widgets. Every
// operation may be called from any thread. Reads answer from a thread-safe copy
// of the state, so a worker never waits for the GUI thread; changes update that
// copy at once and reach the widget on the GUI thread in the order they were
// made. Construction, event handlers and widget() belong to the GUI thread.
namespace korvale::platform::ui {

namespace detail {
struct ControlState;
}

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::string caption() const;
  void setCaption(const std::string& text);
  bool disabled() const;
  void setDisabled(bool disabled);
  bool visible() const;
  void setVisible(bool visible);
  // Place relative to the parent, in pixels.
  int left() const;
  int top() const;
  int width() const;
  int height() const;
  void setLeft(int x);
  void setTop(int y);

  // The click handler (buttons, super buttons, check boxes); runs on the GUI thread.
  void onClick(std::function<void()> handler);

  // The widget, while it exists; for the GUI thread (and tests) only.
  QWidget* widget() const;

 protected:
  explicit Control(std::shared_ptr<detail::ControlState> state);
  std::shared_ptr<detail::ControlState> state_;
};

}  // namespace korvale::platform::ui
