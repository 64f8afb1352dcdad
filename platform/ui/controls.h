#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/ui/control.h"

// The plain controls: window, group box (a page), label, button, super button,
// check box, edit box, progress bar and picture box. Places are relative to the
// parent, in pixels; captions are the system's texts ("\r\n" line ends).
namespace korvale::platform::ui {

class Window : public Control {
 public:
  Window(const std::string& title, int x, int y, int width, int height);
  // Takes the window's widgets with it.
  ~Window() override;
  void show();
  // Closes the window; its close handler runs first.
  void close();
  // The will-be-destroyed handler: runs once, on the GUI thread, when the window closes.
  void onClose(std::function<void()> handler);
};

class GroupBox : public Control {
 public:
  GroupBox(Control& parent, int x, int y, int width, int height, const std::string& title);

  // Of boxes that take turns in one place, as the pages do: shows this one and
  // hides the others among `turns`, where they stand, so that neither the eye
  // nor the keyboard reaches their controls. When the keyboard focus was in a
  // box that goes, it moves into this one as a stack of pages moves it: to the
  // control that last held it here, else to the first that takes it.
  void takeTurnFrom(std::span<GroupBox* const> turns);
};

class Label : public Control {
 public:
  Label(Control& parent, int x, int y, int width, int height, const std::string& caption);

  // The feedback event: postFeedback (any thread) posts an event carrying `path`
  // to the GUI thread without waiting; there the handler receives the path.
  void onFeedback(std::function<void(std::string path)> handler);
  void postFeedback(std::string path);
};

class Button : public Control {
 public:
  Button(Control& parent, int x, int y, int width, int height, const std::string& caption);
};

// A larger, flat button of the left bar and the tool pages.
class SuperButton : public Control {
 public:
  SuperButton(Control& parent, int x, int y, int width, int height, const std::string& caption);
};

class CheckBox : public Control {
 public:
  CheckBox(Control& parent, int x, int y, int width, int height, const std::string& caption);
  bool checked() const;
  void setChecked(bool checked);
};

// A read-only multi-line text box; its caption is its text.
class EditBox : public Control {
 public:
  EditBox(Control& parent, int x, int y, int width, int height, const std::string& text);
  // Inserts `text` at the start of an empty box, otherwise right after the
  // box's first character; a "\r\n" pair or a multi-byte character counts as one.
  void insertAtStart(const std::string& text);
};

class ProgressBar : public Control {
 public:
  ProgressBar(Control& parent, int x, int y, int width, int height);
  int value() const;
  void setValue(int value);
};

// A fixed picture: the program's shield emblem.
class PictureBox : public Control {
 public:
  PictureBox(Control& parent, int x, int y, int width, int height);
};

}  // namespace korvale::platform::ui
