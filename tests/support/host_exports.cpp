#include "tests/support/host_exports.h"

namespace korvale::test::host {

int dispatches = 0;
std::function<void()> onDispatch;
int asksCallToEnd = 0;

void reset() {
  dispatches = 0;
  onDispatch = nullptr;
  asksCallToEnd = 0;
}

}  // namespace korvale::test::host

// What a program's message loop would run here; this one counts and runs the test's handler.
extern "C" __attribute__((visibility("default"))) void dispatchPendingWindowMessages() {
  ++korvale::test::host::dispatches;
  if (korvale::test::host::onDispatch) korvale::test::host::onDispatch();
}

extern "C" __attribute__((visibility("default"))) int hostAsksCallToEnd() { return korvale::test::host::asksCallToEnd; }
