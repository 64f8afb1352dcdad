#pragma once

#include <atomic>
#include <string>

// The engine calls in progress on the GUI thread, and what the program answers
// when an engine asks, between two pieces of a long read, for its messages to
// be dispatched and whether the call should end (the exports
// dispatchPendingWindowMessages and hostAsksCallToEnd). Calls nest: a handler
// run while one call dispatches may make others, and the questions always
// concern the innermost call, the one whose engine asks.
namespace korvale {

// A scan's read of one file through engine calls. Between two pieces the read
// names its file as the one being scanned, holds while its scan is paused (the
// window still answering) and ends once its scan is stopped, which cuts it.
struct ScanRead {
  std::string path;  // as the result list and the log show it
  const std::atomic<bool>* paused;
  const std::atomic<bool>* stopped;
  bool cut = false;  // a stop ended one of its reads before the file's end
};

// Marks one engine call for its whole length. `read` is the scan's read that
// the call makes, or null for a call made for anything else (a learning
// command, a false positive, a cloud lookup), which never holds and ends only
// with the program. A scan's read begins only once its scan is not paused.
class EngineCall {
 public:
  explicit EngineCall(ScanRead* read);
  ~EngineCall();
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;
};

// Keeps dispatching window messages while `read`'s scan is paused, until it
// goes on, is stopped or the program ends.
void holdWhilePaused(const ScanRead& read);

// After the messages are dispatched between two pieces: the innermost call's
// scan read names its file and holds while its scan is paused.
void betweenPieces();
// Whether the innermost call should end: the program ends, or the call reads
// for a scan that was stopped (the read is then cut).
bool innermostCallShouldEnd();

}  // namespace korvale
