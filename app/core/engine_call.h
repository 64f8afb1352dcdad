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
  // A stop ended one of its calls before it was done: a read before the
  // file's end, or the cloud lookup of the file before its answer.
  bool cut = false;
};

// What a call made for a scan does. Reading the file, it names the file and
// holds while paused between two pieces. Asking the cloud service about it, it
// does neither: a lookup held mid-way would run out the service's time and
// judge the file by a failed answer. Either ends once the scan is stopped.
enum class ScanCall { FileRead, CloudLookup };

// Marks one engine call for its whole length. `read` is the scan's read that
// the call makes, or null for a call made for anything else (a learning
// command, a false positive), which never holds and ends only with the
// program. A call made for a scan begins only once its scan is not paused.
class EngineCall {
 public:
  explicit EngineCall(ScanRead* read, ScanCall kind = ScanCall::FileRead);
  ~EngineCall();
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;
};

// Keeps dispatching window messages while `read`'s scan is paused, until it
// goes on, is stopped or the program ends.
void holdWhilePaused(const ScanRead& read);

// After the messages are dispatched between two pieces: the innermost call's
// scan read, when it reads the file, names its file and holds while its scan
// is paused.
void betweenPieces();
// Whether the innermost call should end: the program ends, or the call is made
// for a scan that was stopped (the scan's read is then cut).
bool innermostCallShouldEnd();

}  // namespace korvale
