#pragma once

// The sanitizer options of the test programs that run the GUI. Include this
// in exactly one file of such a program: it defines the hooks the sanitizers
// call at start.

// Font configuration keeps caches for the life of the process on purpose.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// Qt's own worker pool (image drawing) is not built for ThreadSanitizer: its
// allocations and copies, made inside Qt, look like races. Only what Qt's own
// code calls is left unwatched; a race in the program's code is still reported,
// whatever Qt frames its stack passes through.
// For the same reason the lock and the reference count that hand a queued
// call from a worker thread to the GUI thread are unseen, so the call's
// storage, made by one thread and freed by whichever lets it go last (the GUI
// thread after the call, or the worker when the call ran first), would look
// raced: freeing it is left unwatched too. The program never asks Qt for a
// direct call through invokeMethod, so no call's own work runs under these.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"
         "race:QMetaCallEvent::~QMetaCallEvent\nrace:QMetaObject::invokeMethodImpl\n";
}
