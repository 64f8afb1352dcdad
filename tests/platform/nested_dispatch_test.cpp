// The GUI thread's nested message dispatch, as a lookup of the cloud engine
// runs it while it waits: handlers of posted events that wait inside each other
// do not keep the window from painting.
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"

namespace korvale::platform::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Notes the moments a widget is painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<Clock::time_point> paints;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints.push_back(Clock::now());
    return false;
  }
};

TEST(NestedDispatch, TheWindowKeepsPaintingWhileHandlersWaitInsideEachOther) {
  Window window("test", 0, 0, 300, 100);
  Label shown(window, 0, 0, 200, 20, "0");
  Label hidden(window, 0, 40, 10, 10, "");
  window.show();
  PaintWatch watch(shown.widget());
  // A worker changes the label twice a second, as the scan's statistics thread does once a second.
  std::atomic<int> ticks{0};
  std::atomic<bool> done{false};
  int depth = 0, deepest = 0;
  Clock::duration shortestWait = Clock::duration::max();
  // Each event waits for an outside party, dispatching meanwhile, as a lookup
  // does: here for the worker's next twelve changes. Nested, they all wait at
  // once, the innermost the shortest time. A dispatch that leaves the repaints
  // waiting leaves the label unpainted for longer than that; a sound one
  // paints it after every change. Both are counted in the worker's changes,
  // which a busy machine slows alike.
  hidden.onFeedback([&](std::string) {
    deepest = std::max(deepest, ++depth);
    const Clock::time_point from = Clock::now();
    for (int until = ticks + 12; ticks < until && Clock::now() - from < 30s; std::this_thread::sleep_for(20ms))
      dispatchPendingMessages();
    shortestWait = std::min(shortestWait, Clock::now() - from);
    --depth;
  });
  // All of them wait in the queue before the first one is handled, as a scan's batch does.
  std::thread([&] {
    for (int i = 0; i < 8; ++i) hidden.postFeedback("f");
  }).join();
  std::thread ticker([&] {
    while (!done) {
      shown.setCaption(std::to_string(++ticks));
      std::this_thread::sleep_for(500ms);
    }
  });
  Clock::time_point start = Clock::now();
  while (Clock::now() - start < 30s && (deepest == 0 || depth > 0)) pumpFor(10ms);
  Clock::time_point end = Clock::now();
  done = true;
  ticker.join();
  EXPECT_EQ(deepest, 8);
  EXPECT_EQ(depth, 0);
  Clock::time_point last = start;
  Clock::duration longest{};
  for (Clock::time_point paint : watch.paints) {
    longest = std::max(longest, paint - last);
    last = paint;
  }
  longest = std::max(longest, end - last);
  using Ms = std::chrono::milliseconds;
  EXPECT_LT(longest, shortestWait / 2) << "longest unpainted " << std::chrono::duration_cast<Ms>(longest).count()
                                       << " ms; the innermost handler waited "
                                       << std::chrono::duration_cast<Ms>(shortestWait).count() << " ms";
}

TEST(NestedDispatch, AChangeShownJustBeforeAHandlerWaitsIsPaintedInTheWait) {
  Window window("test", 0, 0, 300, 100);
  Label shown(window, 0, 0, 200, 20, "0");
  Label hidden(window, 0, 40, 10, 10, "");
  PaintWatch watch(shown.widget());
  window.show();
  for (Clock::time_point from = Clock::now(); watch.paints.empty() && Clock::now() - from < 30s;) pumpFor(10ms);
  ASSERT_FALSE(watch.paints.empty());
  // The handler waits as a lookup does, dispatching meanwhile, until the label
  // is painted. Nothing new is posted while it waits, so nothing but the
  // dispatch itself can paint it: a sound one does in its first round, and
  // the rounds count the same on a busy machine.
  const int allowedRounds = 50;
  int rounds = 0;
  bool handled = false, paintedInWait = false;
  // As the program's message loop, which no timer of its own wakes while the
  // handler waits (a timed wait ending then would wake it, and paint).
  QEventLoop messageLoop;
  hidden.onFeedback([&](std::string) {
    const std::size_t paintedBefore = watch.paints.size();
    while (rounds < allowedRounds && watch.paints.size() == paintedBefore) {
      ++rounds;
      dispatchPendingMessages();
      std::this_thread::sleep_for(10ms);
    }
    paintedInWait = watch.paints.size() > paintedBefore;
    handled = true;
    messageLoop.quit();
  });
  // Work on the GUI thread changes the label, which asks for a repaint, and a
  // file for the handler comes before the next round of messages. The repaint
  // request, though posted first, is queued behind the file's event, as
  // requests of a lower priority are, and so still waits when the handler does.
  std::thread([&] {
    runOnGuiThread([&] {
      shown.setCaption("1");
      hidden.postFeedback("f");
    });
  }).join();
  QTimer::singleShot(30s, &messageLoop, &QEventLoop::quit);  // should the file never come
  messageLoop.exec();
  ASSERT_TRUE(handled);
  EXPECT_TRUE(paintedInWait) << "the label was not painted in " << rounds << " rounds of the handler's wait";
}

}  // namespace
}  // namespace korvale::platform::ui
