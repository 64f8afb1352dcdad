#include "platform/ui/gui_thread.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <thread>

#include "platform/ui/control_state.h"
#include "platform/ui/program_language.h"
#include "platform/ui/ui_queue.h"

namespace korvale::platform::ui {
namespace {

int argumentCount = 1;
char programName[] = "TW_korvale";
char* arguments[] = {programName, nullptr};

std::atomic<QObject*> dispatcher{nullptr};
std::deque<std::function<void()>> pendingChanges;  // under stateMutex
bool drainScheduled = false;                         // under stateMutex
bool draining = false;                               // GUI thread only
std::chrono::steady_clock::time_point lastSystemLook;  // GUI thread only
std::atomic<int> loopExitCode{0};
std::atomic<bool> endOfRun{false};
bool messageLoopRunning = false;  // GUI thread only

// Applies queued changes one at a time, taking each under the lock, so a change
// queued while another is applied still comes after it. A nested call (a
// change whose widget call reaches back here) leaves the work to the outer one.
void drainPending() {
  if (draining) return;
  draining = true;
  for (;;) {
    std::function<void()> change;
    {
      std::lock_guard lock(detail::stateMutex());
      if (pendingChanges.empty()) {
        drainScheduled = false;
        break;
      }
      change = std::move(pendingChanges.front());
      pendingChanges.pop_front();
    }
    change();
  }
  draining = false;
}

void chooseFont() {
  // The texts are Chinese; prefer a CJK face so no glyph falls back to boxes.
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei"}) {
    if (families.contains(QString::fromUtf8(name))) {
      QFont font(QString::fromUtf8(name));
      font.setPixelSize(12);
      QApplication::setFont(font);
      return;
    }
  }
}

}  // namespace

namespace detail {

std::mutex& stateMutex() {
  static std::mutex mutex;
  return mutex;
}

void enqueueLocked(std::function<void()> change) { pendingChanges.push_back(std::move(change)); }

void markEndOfRun() { endOfRun.store(true); }

void endMessageLoopAtClose() {
  // Outside the loop (a close during start-up, a window driven by its own
  // waits) there is none to end, and an exit would leave every later wait
  // returning at once.
  if (messageLoopRunning) QCoreApplication::exit(0);
}

void flushOrSchedule() {
  if (isGuiThread()) {
    drainPending();
    return;
  }
  QObject* target = dispatcher.load();
  if (!target) return;  // no GUI yet: the next change on the GUI thread applies it
  std::lock_guard lock(stateMutex());
  if (drainScheduled || pendingChanges.empty()) return;
  drainScheduled = true;
  // Posted under the lock, which the drain takes too: what the post allocates
  // here, and the GUI thread frees after the drain, is then ordered by a lock
  // that the thread checkers see (Qt's own event queue lock they do not).
  QMetaObject::invokeMethod(target, [] { drainPending(); }, Qt::QueuedConnection);
}

}  // namespace detail

void startGui() {
  if (dispatcher.load()) return;
  if (!QApplication::instance()) new QApplication(argumentCount, arguments);  // lives for the whole run
  // The window's close ends the message loop itself (endMessageLoopAtClose).
  // The toolkit's own end is a posted quit message that each nested loop
  // discards as it starts: a close handled inside a wait (a page slide) whose
  // loop then ends on its timer would leave the run in its loop, windowless.
  QApplication::setQuitOnLastWindowClosed(false);
  speakChinese();
  chooseFont();
  QPixmap icon(64, 64);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  detail::paintShield(painter, 64, 64);
  painter.end();
  QApplication::setWindowIcon(QIcon(icon));
  dispatcher.store(new QObject(QApplication::instance()));
}

bool isGuiThread() {
  QObject* target = dispatcher.load();
  return target && QThread::currentThread() == target->thread();
}

void runOnGuiThread(std::function<void()> work) {
  {
    std::lock_guard lock(detail::stateMutex());
    detail::enqueueLocked(std::move(work));
  }
  detail::flushOrSchedule();
}

void runModalOnGuiThread(std::function<void()> work) {
  runOnGuiThread([work = std::move(work)]() mutable {
    QMetaObject::invokeMethod(dispatcher.load(), std::move(work), Qt::QueuedConnection);
  });
}

void dispatchPendingMessages() {
  if (!isGuiThread()) return;
  // Asking the system for new input costs a system call, and a scan asks once
  // per file: at most once a millisecond is as prompt for a person and spares
  // most of them. What has already reached the program is handed on each time.
  auto now = std::chrono::steady_clock::now();
  if (now - lastSystemLook >= std::chrono::milliseconds(1)) {
    lastSystemLook = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // Inside the handling of a posted event, Qt's default (GLib) event loop
  // leaves the events posted before that one waiting until something new is
  // posted; among them the repaint requests, which come last.
  QCoreApplication::sendPostedEvents();
  drainPending();
  detail::deliverWaitingFeedback();
}

void pumpFor(std::chrono::microseconds duration) {
  if (duration.count() < 0) duration = std::chrono::microseconds(0);
  if (!isGuiThread()) {
    std::this_thread::sleep_for(duration);
    return;
  }
  // Rounded up to whole milliseconds: a wait is never shorter than asked. A
  // timer takes at most a day, so a longer wait is made of several.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(duration);
  // Files that wait for a handler suspended further out are handled in the
  // wait, as posted events are; those that come later wake the loop.
  detail::deliverWaitingFeedback();
  do {
    auto step = std::min<std::chrono::milliseconds>(left, std::chrono::hours(24));
    QEventLoop loop;
    QTimer::singleShot(step, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    left -= step;
  } while (left.count() > 0);
}

int runMessageLoop() {
  drainPending();
  messageLoopRunning = true;
  int code = QApplication::exec();
  messageLoopRunning = false;
  return code != 0 ? code : loopExitCode.load();
}

void endMessageLoop(int code) {
  endOfRun.store(true);
  loopExitCode.store(code);
  QObject* target = dispatcher.load();
  if (!target) return;
  QMetaObject::invokeMethod(target, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

bool endOfRunBegun() { return endOfRun.load(); }

}  // namespace korvale::platform::ui
