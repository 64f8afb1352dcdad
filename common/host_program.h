#pragma once

// What an engine asks of the program that loaded it while a call runs long
// (a wait for a service, the reading of a large file): an engine call is made
// on the program's GUI thread, and the window must keep answering meanwhile.
namespace korvale::engine {

// Runs the window messages waiting for the calling thread, through the
// function "dispatchPendingWindowMessages" that the host program exports (the
// host may hold the call there for a while, its window still answering).
// Answers whether the call should go on: false once the host asks it to end.
// A handler run here may call the same export again before this call returns.
bool dispatchWindowMessages();

// Whether the host asks the running call to end, through its export
// "hostAsksCallToEnd": it has begun to end (its main window has closed), or it
// no longer wants what the call reads (a scan that the user stopped). A long
// call then stops at once. Both exports are bound by name at their first use;
// a program without them dispatches nothing and never ends a call early.
bool hostAsksCallToEnd();

}  // namespace korvale::engine
