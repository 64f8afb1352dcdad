#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// The program's worker threads. Each is started here and joined before the
// main window's locks and controls go away, so no thread can outlive them.
namespace korvale {

// Starts `routine` on a new thread and answers its id (never 0). When `handle`
// is given it holds the id before the thread runs, so a routine that clears
// its handle as its last step can never have it set again after that. An
// exception that leaves `routine` ends the thread, not the process: a routine
// whose end steps matter to others takes them however it ends.
std::uint64_t startWorkerThread(std::function<void()> routine, std::atomic<std::uint64_t>* handle = nullptr);

// Registers how a part asks its threads to end (for example a stop flag, and
// letting a paused thread go on); called on the GUI thread when the main window
// closes and again at the end of the run.
void onWorkerStopRequest(std::function<void()> requestStop);

// GUI thread: asks every registered part to stop, then waits for every worker
// thread to end, dispatching window messages meanwhile (a worker may be
// waiting for the GUI thread to handle what it posted), and joins them.
void stopWorkerThreads();

}  // namespace korvale
