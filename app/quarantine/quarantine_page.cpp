/*
 * Wires the quarantine page's buttons to their handlers and lets a worker stop request abandon a
 * running list refresh. The refresh itself runs on a worker thread.
 */
#include "app/quarantine/quarantine_page.h"

#include "app/core/main_window.h"
#include "app/core/worker_threads.h"

namespace korvale::app {

void connectQuarantinePageHandlers() {
  按钮EX5->onClick(restoreQuarantined);
  按钮EX6->onClick(restoreQuarantinedTo);
  按钮EX7->onClick(deleteQuarantined);
  按钮EX8->onClick(clearQuarantine);
  按钮EX11->onClick(startQuarantineListRefresh);
  onWorkerStopRequest(abandonQuarantineListRefresh);
}

void startQuarantineListRefresh() { startWorkerThread(refreshQuarantineList); }

std::optional<QuarantineEntry> currentQuarantineEntry() {
  ui::ListView& list = *超级列表框EX2;
  // The row value is the entry's 1-based place in quarantineEntries. A value of 0 or one past the
  // array's end gives nothing rather than a stale entry.
  std::int64_t index = list.rowValue(list.currentRow());
  if (index < 1 || index > static_cast<std::int64_t>(quarantineEntries.size())) return std::nullopt;
  return quarantineEntries[static_cast<std::size_t>(index - 1)];
}

}  // namespace korvale::app
