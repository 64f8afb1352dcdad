#pragma once

#include <functional>

// Stands in for the program's exports "dispatchPendingWindowMessages" and
// "hostAsksCallToEnd" in a test program that loads an engine library: the
// library binds them by name in the program that loaded it. Link this file
// into the test program only, and export both symbols from it.
namespace korvale::test::host {

extern int dispatches;                   // dispatches so far
extern std::function<void()> onDispatch;  // what the program's message handlers do in the test
extern int asksCallToEnd;                 // what "hostAsksCallToEnd" answers

// All three back to their start.
void reset();

}  // namespace korvale::test::host
