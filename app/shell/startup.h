#pragma once

namespace korvale {

// The program's start routine: start-up, the message loop, the end of the run.
// Answers the exit code.
int programMain();

// The pieces of programMain, for the program's tests.
// Start-up up to the running message loop: false when start-up ended the program.
bool startProgram();
// The end of the run after the message loop: threads, locks, window, program-wide
// state and libraries. Answers the exit code.
int finishProgram(int loopCode);

// Ends the program with `code` (0 after the start-up failure and the update
// installer); any thread: the GUI thread carries it out.
void endProgram(int code);

void initGlobals();
void releaseGlobals();
// The main window's created handler; false when start-up failed and the program ends.
bool onMainWindowCreated();
// The main window's will-be-destroyed handler: deletes the three locks.
void releaseLocks();

}  // namespace korvale
