#pragma once

#include <functional>
#include <mutex>

// Inside of the control stand-ins: the lock over every control's thread-safe
// copy of its state, and the ordered queue of widget changes.
namespace korvale::platform::ui::detail {

// Held while a control's state copy is read or changed, and while the matching
// widget change is queued, so the queue's order is the order of the changes.
std::mutex& stateMutex();

// Appends a widget change; the caller holds stateMutex().
void enqueueLocked(std::function<void()> change);

// The end of the run begins: the window is closing.
void markEndOfRun();
// GUI thread, once the window has closed: ends the message loop, when it runs,
// with every nested one, so each wait still running returns at once.
void endMessageLoopAtClose();

// After enqueueLocked, with stateMutex() released: on the GUI thread applies
// every queued change now, elsewhere makes sure the GUI thread will.
void flushOrSchedule();

// GUI thread: hands every file waiting for a label's feedback handler to it.
void deliverWaitingFeedback();

}  // namespace korvale::platform::ui::detail
