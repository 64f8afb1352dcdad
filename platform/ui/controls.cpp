#include "platform/ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/control_state.h"

namespace korvale::platform::ui {
namespace {

using detail::ControlState;

using detail::placed;

// --- window

struct WindowState : ControlState {
  std::function<void()> closeHandler;
  bool closed = false;
};

// The window made last, GUI thread only; it goes null with its widget.
QPointer<QWidget> programWindow;

class MainWidget : public QWidget {
 public:
  explicit MainWidget(std::weak_ptr<WindowState> state) : state_(std::move(state)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (auto held = state_.lock(); held && !held->closed) {
      held->closed = true;
      // Before the handler: whatever waits for an outside party meanwhile gives up.
      detail::markEndOfRun();
      if (held->closeHandler) held->closeHandler();
      detail::endMessageLoopAtClose();
    }
    event->accept();
  }

 private:
  std::weak_ptr<WindowState> state_;
};

// --- group box, label

struct GroupBoxState : ControlState {
  void showCaption(QWidget* widget, const QString& text) override { static_cast<QGroupBox*>(widget)->setTitle(text); }
};

// Whether Tab may bring the focus to `widget`, a control inside `box`.
bool takesTabFocusIn(QWidget* widget, QWidget* box) {
  return widget && box->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
         !widget->focusProxy() && widget->isEnabled() && widget->isVisibleTo(box);
}

// The control of `box` that the focus goes to when the box comes in: the one
// that last held it there, else the first in the focus chain; none when the
// box has no control that takes it.
QWidget* focusTargetIn(QWidget* box) {
  if (takesTabFocusIn(box->focusWidget(), box)) return box->focusWidget();
  for (QWidget* widget = box->nextInFocusChain(); widget != box; widget = widget->nextInFocusChain())
    if (takesTabFocusIn(widget, box)) return widget;
  return nullptr;
}

const QEvent::Type feedbackEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class FeedbackReceiver;
std::vector<FeedbackReceiver*> feedbackReceivers;  // GUI thread only

// Files handed to a label's feedback handler wait in the label's own queue.
// One posted event wakes the GUI thread for all that arrive before it is taken,
// so a scan does not pay a wake-up of the GUI thread for every file; each
// message dispatch on the GUI thread hands on what waits too, in order.
class FeedbackReceiver : public QObject {
 public:
  ~FeedbackReceiver() override { std::erase(feedbackReceivers, this); }

  // GUI thread. Only a label with a handler is visited by every dispatch: the
  // window has many labels and one that receives files.
  void setHandler(std::function<void(std::string)> handler) {
    if (!handler_) feedbackReceivers.push_back(this);
    handler_ = std::move(handler);
    if (!handler_) std::erase(feedbackReceivers, this);
  }

  // Any thread. The wake event is posted under the lock that its receipt takes
  // too, so what the post allocates, and the GUI thread frees, is ordered by a
  // lock that the thread checkers see (Qt's own queue lock they do not).
  void post(std::string path) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(path));
    if (wakePosted_) return;
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(feedbackEventType));
  }

  // GUI thread. A handler that dispatches messages receives the next files
  // nested, as it would receive posted events.
  void deliverWaiting() {
    for (;;) {
      std::string path;
      {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) return;
        path = std::move(waiting_.front());
        waiting_.pop_front();
      }
      if (handler_) handler_(std::move(path));
    }
  }

 protected:
  bool event(QEvent* event) override {
    bool wake;
    {
      // Taken before the event is looked at, since a worker made it under
      // this lock. Files that come while a handler waits wake it again.
      std::lock_guard lock(mutex_);
      wake = event->type() == feedbackEventType;
      if (wake) wakePosted_ = false;
    }
    if (!wake) return QObject::event(event);
    deliverWaiting();
    return true;
  }

 private:
  std::function<void(std::string)> handler_;  // GUI thread only
  std::mutex mutex_;
  std::deque<std::string> waiting_;  // under mutex_
  bool wakePosted_ = false;          // under mutex_
};

struct LabelState : ControlState {
  void showCaption(QWidget* widget, const QString& text) override { static_cast<QLabel*>(widget)->setText(text); }
  std::unique_ptr<FeedbackReceiver> receiver = std::make_unique<FeedbackReceiver>();
};

// --- buttons, check box

struct ButtonState : ControlState {
  void showCaption(QWidget* widget, const QString& text) override {
    static_cast<QAbstractButton*>(widget)->setText(text);
  }
};

struct CheckBoxState : ButtonState {
  bool checked = false;
};

// --- edit box, progress bar

struct EditBoxState : ControlState {
  void showCaption(QWidget* widget, const QString& text) override {
    static_cast<QPlainTextEdit*>(widget)->setPlainText(text);
  }
};

struct ProgressBarState : ControlState {
  int value = 0;
};

// Byte length of the first character of a system text: "\r\n" and a multi-byte
// UTF-8 sequence are one character each.
std::size_t firstCharacterLength(const std::string& text) {
  if (text.empty()) return 0;
  if (text.compare(0, 2, "\r\n") == 0) return 2;
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size());
}

class ShieldPicture : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    detail::paintShield(painter, width(), height());
  }
};

}  // namespace

namespace detail {

void paintShield(QPainter& painter, int width, int height) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width, h = height;
    QPainterPath shield;
    shield.moveTo(w * 0.5, h * 0.04);
    shield.lineTo(w * 0.92, h * 0.2);
    shield.cubicTo(w * 0.92, h * 0.62, w * 0.72, h * 0.84, w * 0.5, h * 0.96);
    shield.cubicTo(w * 0.28, h * 0.84, w * 0.08, h * 0.62, w * 0.08, h * 0.2);
    shield.closeSubpath();
    painter.fillPath(shield, QColor(53, 153, 0));
    painter.setPen(QPen(Qt::white, w * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(w * 0.3, h * 0.5), QPointF(w * 0.45, h * 0.65), QPointF(w * 0.7, h * 0.35)}));
}

void deliverWaitingFeedback() {
  // By index: a handler may add a receiver (a dialog's label) meanwhile.
  for (std::size_t i = 0; i < feedbackReceivers.size(); ++i) feedbackReceivers[i]->deliverWaiting();
}

QWidget* ownerWindow() {
  if (programWindow && programWindow->isVisible()) return programWindow;
  return QApplication::activeWindow();
}

}  // namespace detail

namespace {

template <typename State>
std::shared_ptr<State> withWidget(std::shared_ptr<State> state, QWidget* widget) {
  detail::attach(state, widget);
  return state;
}

}  // namespace

Window::Window(const std::string& title, int x, int y, int width, int height)
    : Control(placed<WindowState>(x, y, width, height, title)) {
  auto state = std::static_pointer_cast<WindowState>(state_);
  auto* widget = new MainWidget(state);
  detail::attach(state_, widget);
  widget->setFixedSize(width, height);
  programWindow = widget;
}

Window::~Window() { delete widget(); }

void Window::show() {
  detail::change(
      state_, [](ControlState&) {}, [](ControlState&, QWidget* w) { w->show(); });
}

void Window::close() {
  detail::change(
      state_, [](ControlState&) {}, [](ControlState&, QWidget* w) { w->close(); });
}

void Window::onClose(std::function<void()> handler) {
  std::static_pointer_cast<WindowState>(state_)->closeHandler = std::move(handler);
}

GroupBox::GroupBox(Control& parent, int x, int y, int width, int height, const std::string& title)
    : Control(withWidget(placed<GroupBoxState>(x, y, width, height, title), new QGroupBox(parent.widget()))) {}

void GroupBox::takeTurnFrom(std::span<GroupBox* const> turns) {
  std::vector<std::shared_ptr<ControlState>> going;
  for (GroupBox* box : turns)
    if (box != this) going.push_back(box->state_);
  detail::change(
      state_,
      [going](ControlState& s) {
        s.visible = true;
        for (const auto& other : going) other->visible = false;
      },
      [going](ControlState&, QWidget* coming) {
        coming->show();
        // Before the boxes go: hiding the focus would pass it on along the
        // chain, into whatever box comes next there.
        QWidget* focus = coming->window()->focusWidget();
        bool focusGoes = std::any_of(going.begin(), going.end(), [focus](const auto& other) {
          return focus && other->widget && other->widget->isAncestorOf(focus);
        });
        if (QWidget* target = focusGoes ? focusTargetIn(coming) : nullptr) target->setFocus(Qt::OtherFocusReason);
        for (const auto& other : going)
          if (other->widget) other->widget->hide();
      });
}

Label::Label(Control& parent, int x, int y, int width, int height, const std::string& caption)
    : Control(withWidget(placed<LabelState>(x, y, width, height, caption), new QLabel(parent.widget()))) {}

void Label::onFeedback(std::function<void(std::string)> handler) {
  std::static_pointer_cast<LabelState>(state_)->receiver->setHandler(std::move(handler));
}

void Label::postFeedback(std::string path) {
  std::static_pointer_cast<LabelState>(state_)->receiver->post(std::move(path));
}

Button::Button(Control& parent, int x, int y, int width, int height, const std::string& caption)
    : Control(withWidget(placed<ButtonState>(x, y, width, height, caption), new QPushButton(parent.widget()))) {}

SuperButton::SuperButton(Control& parent, int x, int y, int width, int height, const std::string& caption)
    : Control(withWidget(placed<ButtonState>(x, y, width, height, caption), [&] {
        auto* button = new QPushButton(parent.widget());
        button->setObjectName(QStringLiteral("superButton"));
        button->setStyleSheet(QStringLiteral(
            "QPushButton#superButton { background: #4caf50; color: white; border: none; border-radius: 4px;"
            " font-size: 14px; }"
            // The flat look has no focus frame of its own; the keyboard's place must show.
            "QPushButton#superButton:focus { border: 2px solid palette(highlight); }"
            "QPushButton#superButton:hover { background: #5cbf60; }"
            "QPushButton#superButton:pressed { background: #35990b; }"
            "QPushButton#superButton:disabled { background: #b8d8b0; }"));
        return button;
      }())) {}

CheckBox::CheckBox(Control& parent, int x, int y, int width, int height, const std::string& caption)
    : Control(withWidget(placed<CheckBoxState>(x, y, width, height, caption), new QCheckBox(parent.widget()))) {
  auto state = std::static_pointer_cast<CheckBoxState>(state_);
  std::weak_ptr<CheckBoxState> weak = state;
  auto* box = static_cast<QCheckBox*>(state->widget.data());
  // A click by the user changes the state copy too; a set from the program does not come back here.
  QObject::connect(box, &QCheckBox::clicked, box, [weak](bool checked) {
    auto held = weak.lock();
    if (!held) return;
    {
      std::lock_guard lock(detail::stateMutex());
      held->checked = checked;
    }
    if (held->clickHandler) held->clickHandler();
  });
}

bool CheckBox::checked() const {
  return detail::read(std::static_pointer_cast<CheckBoxState>(state_), [](const CheckBoxState& s) { return s.checked; });
}

void CheckBox::setChecked(bool checked) {
  detail::change(
      std::static_pointer_cast<CheckBoxState>(state_), [checked](CheckBoxState& s) { s.checked = checked; },
      [checked](CheckBoxState&, QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(checked); });
}

EditBox::EditBox(Control& parent, int x, int y, int width, int height, const std::string& text)
    : Control(withWidget(placed<EditBoxState>(x, y, width, height, text), [&] {
        auto* edit = new QPlainTextEdit(parent.widget());
        edit->setReadOnly(true);
        return edit;
      }())) {}

void EditBox::insertAtStart(const std::string& text) {
  detail::change(
      state_, [text](ControlState& s) { s.caption.insert(firstCharacterLength(s.caption), text); },
      [shown = detail::toDisplayText(text)](ControlState&, QWidget* w) {
        auto* edit = static_cast<QPlainTextEdit*>(w);
        QTextDocument* document = edit->document();
        QTextCursor cursor(document);
        int first = document->isEmpty() ? 0 : document->characterAt(0).isHighSurrogate() ? 2 : 1;
        cursor.setPosition(first);
        cursor.insertText(shown);
      });
}

ProgressBar::ProgressBar(Control& parent, int x, int y, int width, int height)
    : Control(withWidget(placed<ProgressBarState>(x, y, width, height, ""), [&] {
        auto* bar = new QProgressBar(parent.widget());
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setOrientation(height > width ? Qt::Vertical : Qt::Horizontal);
        return bar;
      }())) {}

int ProgressBar::value() const {
  return detail::read(std::static_pointer_cast<ProgressBarState>(state_),
                      [](const ProgressBarState& s) { return s.value; });
}

void ProgressBar::setValue(int value) {
  detail::change(
      std::static_pointer_cast<ProgressBarState>(state_), [value](ProgressBarState& s) { s.value = value; },
      [value](ProgressBarState&, QWidget* w) { static_cast<QProgressBar*>(w)->setValue(value); });
}

PictureBox::PictureBox(Control& parent, int x, int y, int width, int height)
    : Control(withWidget(placed(x, y, width, height, ""), new ShieldPicture(parent.widget()))) {}

}  // namespace korvale::platform::ui
