/*
 * Ties each Control to a shared ControlState. Getters read the state copy under the shared lock.
 * Setters go through change(), which updates the copy and queues a widget update that runs only
 * while the widget still exists. attach binds a new widget to its state, placing it and showing
 * its caption. The click connection holds the state only weakly.
 */
#include "platform/ui/control.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>

#include "platform/ui/control_state.h"

namespace korvale::platform::ui {

namespace detail {

QString toDisplayText(const std::string& text) {
  QString shown = toQt(text);
  // Only "\r\n" pairs are changed; a lone "\r" stays as it is.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

void ControlState::showCaption(QWidget* widget, const QString& text) { widget->setWindowTitle(text); }

namespace {

// The style marks a focused tree, list or text box at most by a faint frame
// round its current item, and not at all when it has none; a keyboard user
// must see where the focus is, so the box's own frame takes the highlight.
void frameFocus(QAbstractScrollArea* box) {
  box->setStyleSheet(QStringLiteral("QAbstractScrollArea { border: 1px solid palette(mid); }"
                                    "QAbstractScrollArea:focus { border: 1px solid palette(highlight); }"));
}

}  // namespace

void attach(const std::shared_ptr<ControlState>& state, QWidget* widget) {
  state->widget = widget;
  // The widget starts from the place and caption recorded in the state when the state was made.
  widget->setGeometry(state->x, state->y, state->w, state->h);
  state->showCaption(widget, toDisplayText(state->caption));
  if (auto* box = qobject_cast<QAbstractScrollArea*>(widget)) frameFocus(box);
  // A check box reports its clicks itself, after it has noted its new state.
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !qobject_cast<QCheckBox*>(widget)) {
    // The lambda holds the state weakly, so the connection does not keep it alive; once the state
    // is gone, a click does nothing.
    std::weak_ptr<ControlState> weak = state;
    QObject::connect(button, &QAbstractButton::clicked, button, [weak] {
      if (auto held = weak.lock(); held && held->clickHandler) held->clickHandler();
    });
  }
}

}  // namespace detail

using detail::ControlState;

Control::Control(std::shared_ptr<ControlState> state) : state_(std::move(state)) {}
Control::~Control() = default;

std::string Control::caption() const {
  return detail::read(state_, [](const ControlState& s) { return s.caption; });
}

// The display text is converted once here, on the calling thread, and the converted copy is what
// gets queued for the widget.
void Control::setCaption(const std::string& text) {
  detail::change(
      state_, [text](ControlState& s) { s.caption = text; },
      [shown = detail::toDisplayText(text)](ControlState& s, QWidget* w) { s.showCaption(w, shown); });
}

bool Control::disabled() const {
  return detail::read(state_, [](const ControlState& s) { return s.disabled; });
}

void Control::setDisabled(bool disabled) {
  detail::change(
      state_, [disabled](ControlState& s) { s.disabled = disabled; },
      [disabled](ControlState&, QWidget* w) { w->setDisabled(disabled); });
}

bool Control::visible() const {
  return detail::read(state_, [](const ControlState& s) { return s.visible; });
}

void Control::setVisible(bool visible) {
  detail::change(
      state_, [visible](ControlState& s) { s.visible = visible; },
      [visible](ControlState&, QWidget* w) { w->setVisible(visible); });
}

int Control::left() const {
  return detail::read(state_, [](const ControlState& s) { return s.x; });
}
int Control::top() const {
  return detail::read(state_, [](const ControlState& s) { return s.y; });
}
int Control::width() const {
  return detail::read(state_, [](const ControlState& s) { return s.w; });
}
int Control::height() const {
  return detail::read(state_, [](const ControlState& s) { return s.h; });
}

void Control::setLeft(int x) {
  // Only x is recorded; the widget keeps its current y, which is read on the GUI thread when the
  // update runs.
  detail::change(
      state_, [x](ControlState& s) { s.x = x; }, [x](ControlState&, QWidget* w) { w->move(x, w->y()); });
}

void Control::setTop(int y) {
  detail::change(
      state_, [y](ControlState& s) { s.y = y; }, [y](ControlState&, QWidget* w) { w->move(w->x(), y); });
}

// Set directly, without the lock: the field is marked for the GUI thread, which reads it when a
// click comes.
void Control::onClick(std::function<void()> handler) { state_->clickHandler = std::move(handler); }

// Null once the widget has been destroyed, since the state holds it by QPointer.
QWidget* Control::widget() const { return state_->widget.data(); }

}  // namespace korvale::platform::ui
