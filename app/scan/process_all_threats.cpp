/*
 * Quarantines every unhandled result row on a worker thread, from a snapshot of the file column
 * taken at the click. Before acting, the worker checks that each row still shows its snapshot
 * file, and it tests a close flag between rows.
 */
#include "app/scan/process_all_threats.h"

#include <atomic>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/wait_pumping.h"
#include "app/core/worker_threads.h"
#include "app/quarantine/quarantine_writer.h"

namespace korvale::app {

namespace {

std::atomic<bool> abandoned{false};

bool alreadyHandled(const std::string& status) {
  return status == "已隔离" || status == "已忽略" || status == "已删除";
}

}  // namespace

void startProcessingAllThreats() {
  按钮EX1->setDisabled(true);
  std::vector<std::string> paths = 超级列表框EX1->columnCells(1);
  startWorkerThread([paths = std::move(paths)] { processAllThreats(paths); });
}

void processAllThreats(const std::vector<std::string>& pathsAtClick) {
  ui::ListView& results = *超级列表框EX1;
  for (std::size_t i = 0; i < pathsAtClick.size() && !abandoned; ++i) {
    // Rows are numbered from 1, so snapshot entry 0 is row 1.
    int row = static_cast<int>(i) + 1;
    // The cells start at column 1: cells[0] is the file, and cells[4] is the status that column 5
    // holds.
    std::vector<std::string> cells = results.rowCells(row);
    if (cells.size() < 5 || cells[0] != pathsAtClick[i]) return;  // a new scan has emptied the list
    if (alreadyHandled(cells[4])) continue;
    int quarantined = quarantine::quarantineFile(cells[0], cells[1], cells[2]);
    // The list may have been refilled while the file was quarantined.
    results.setCellIf(row, 5, quarantined == 1 ? "已隔离" : "处理失败", 1, cells[0]);
    waitPumping(100, Milliseconds);
  }
}

void abandonProcessingAllThreats() { abandoned = true; }

}  // namespace korvale::app
