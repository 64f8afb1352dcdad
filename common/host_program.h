#pragma once

// What an engine asks of the program that loaded it while a call runs long
// (a wait for a service, the reading of a large file): an engine call is made
// on the program's GUI thread, and the window must keep answering meanwhile.
namespace korvale::engine {

// Runs the window messages waiting for the calling thread, through the
// function "dispatchPendingWindowMessages" that the host program exports.
// Answers whether the call should go on: false once the host has begun to end.
// A handler run here may call the same export again before this call returns.
bool dispatchWindowMessages();

// Whether the host program has begun to end (its main window has closed), as
// its export "programEnding" says: a long call then stops at once. Both
// exports are bound by name at their first use; a program without them
// dispatches nothing and never ends a call early.
bool hostEnding();

}  // namespace korvale::engine
