#include "app/update/update_page.h"

#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/worker_threads.h"
#include "app/update/program_end.h"
#include "app/update/update_server.h"
#include "platform/update_transfer.h"

namespace korvale::app {

std::function<void(int)> endTheProgram;
std::atomic<bool> updateStopped{false};

namespace {

// Only the GUI thread starts update routines, so the test and the start
// cannot be split by another start. A click while the check or an
// installation runs is ignored: two routines would share the update's files
// and its one FTP connection.
void onStartUpdateClicked() {
  if (updateThread.load() != 0) return;
  startWorkerThread(installUpdate, &updateThread);
}

}  // namespace

void connectUpdateHandlers(std::function<void(int)> endProgram) {
  endTheProgram = std::move(endProgram);
  loadUpdateServer();
  按钮EX12->onClick(onStartUpdateClicked);
  onWorkerStopRequest([] {
    updateStopped = true;
    platform::abortTransfers();
  });
}

}  // namespace korvale::app
