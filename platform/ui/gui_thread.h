#pragma once

#include <chrono>
#include <functional>

// The one GUI thread of the program and the ordered road to it. Every change a
// control stand-in makes goes through one queue, so changes made from worker
// threads reach the widgets on the GUI thread in the order they were made, and
// a change made on the GUI thread itself is applied after everything queued
// before it.
namespace korvale::platform::ui {

// Creates the application object once (fonts for the Chinese texts included);
// the calling thread becomes the GUI thread. Later calls do nothing.
void startGui();
bool isGuiThread();

// Runs `work` on the GUI thread, after every change queued before it: at once
// when called there, else as soon as the GUI thread dispatches its messages.
void runOnGuiThread(std::function<void()> work);
// As runOnGuiThread, for work that runs a modal loop (a box, a dialog, a menu):
// it runs outside the queue, so changes keep reaching the widgets meanwhile.
void runModalOnGuiThread(std::function<void()> work);

// GUI thread: handles every pending window message (and queued change), also
// when it is called from inside the handling of another message. On any other
// thread, or before startGui, it does nothing.
void dispatchPendingMessages();

// GUI thread: waits `duration` while it keeps dispatching window messages (a
// nested message loop ended by a one-shot timer). Other threads: a plain sleep.
void pumpFor(std::chrono::microseconds duration);

// Runs the message loop until endMessageLoop or until the window closes (also
// when it closes inside a nested wait); returns the code given to
// endMessageLoop (0 when the window closed).
int runMessageLoop();
// Ends the message loop (and every nested one) with `code`; any thread.
void endMessageLoop(int code);

// Whether the end of the run has begun: the window was closed (the run ends
// with it) or endMessageLoop was called. Any thread; it never goes back.
bool endOfRunBegun();

}  // namespace korvale::platform::ui
