#include "app/core/engine_call.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "app/core/program_state.h"
#include "platform/ui/gui_thread.h"

namespace korvale {

namespace {

// How soon a held read notices that its scan went on or was stopped.
constexpr std::chrono::milliseconds kHoldStep{10};

struct CallInProgress {
  ScanRead* read;  // null for a call made for no scan
  ScanCall kind;
};

// The engine calls in progress on this thread, innermost last. Engine calls
// are made on the GUI thread, and each nested call ends before the one it runs
// in goes on.
thread_local std::vector<CallInProgress> calls;

bool mayGoOn(const ScanRead& read) { return !*read.paused || *read.stopped || platform::ui::endOfRunBegun(); }

// Once a read needs more than one piece, its file is the one being scanned;
// a file read meanwhile nested in it may have taken the name over.
void nameAsCurrentFile(const std::string& path) {
  std::lock_guard lock(currentFileLock);
  if (currentFile != path) currentFile = path;
}

}  // namespace

EngineCall::EngineCall(ScanRead* read, ScanCall kind) {
  if (read) holdWhilePaused(*read);
  calls.push_back({read, kind});
}

EngineCall::~EngineCall() { calls.pop_back(); }

void holdWhilePaused(const ScanRead& read) {
  while (!mayGoOn(read)) platform::ui::pumpFor(kHoldStep);
}

void betweenPieces() {
  if (calls.empty() || !calls.back().read || calls.back().kind != ScanCall::FileRead) return;
  ScanRead& read = *calls.back().read;
  nameAsCurrentFile(read.path);
  holdWhilePaused(read);
}

bool innermostCallShouldEnd() {
  if (platform::ui::endOfRunBegun()) return true;
  if (calls.empty() || !calls.back().read || !*calls.back().read->stopped) return false;
  calls.back().read->cut = true;
  return true;
}

}  // namespace korvale
