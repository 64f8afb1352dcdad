#pragma once

namespace korvale::quilmer {

// Runs the window messages waiting for the calling thread, through the
// function "dispatchPendingWindowMessages" that the host program exports;
// bound by name at the first call. Does nothing in a program without one.
void dispatchWindowMessages();

}  // namespace korvale::quilmer
