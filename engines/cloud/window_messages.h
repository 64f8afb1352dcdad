#pragma once

namespace korvale::quilmer {

// Runs the window messages waiting for the calling thread, through the
// function "dispatchPendingWindowMessages" that the host program exports.
// Answers whether a wait should go on: false once the host has begun to end.
bool dispatchWindowMessages();

// Whether the host program has begun to end (its main window has closed), as
// its export "programEnding" says: a lookup then neither starts nor waits on.
// Both exports are bound by name at their first use; a program without them
// dispatches nothing and never ends a lookup early.
bool hostEnding();

}  // namespace korvale::quilmer
