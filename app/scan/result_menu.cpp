#include "app/scan/result_menu.h"

#include <string>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/worker_threads.h"
#include "app/quarantine/quarantine_writer.h"
#include "app/scan/process_all_threats.h"
#include "platform/file_io.h"
#include "platform/long_path.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

namespace {

enum ResultAction : int { DeclareFalsePositive = 1, Quarantine = 2, Delete = 3, Ignore = 4 };

// Deleting a link would report the threat gone while the file it names stays.
// A file far down a tree is reached through a handle of its folder.
bool deleteThreatFile(const std::string& path) {
  const platform::OpenablePath file(path);
  return !platform::isSymbolicLink(file.path()) && platform::removeFile(file.path());
}

// Quarantine, delete and ignore dispatch no messages: the current row stays the
// one they were chosen for.
std::string currentCell(int column) { return 超级列表框EX1->cell(超级列表框EX1->currentRow(), column); }
void setStatus(const std::string& status) { 超级列表框EX1->setCell(超级列表框EX1->currentRow(), 5, status); }

// The engine dispatches messages while it reads a large file, and so does the
// box: a click may meanwhile make another row current, or a new scan refill the
// list. The status goes only to the row chosen, and only while it shows its file.
void declareFalsePositive() {
  ui::ListView& results = *超级列表框EX1;
  const int row = results.currentRow();
  const std::string path = results.cell(row, 1);
  // The engine gets a path it can open, also for a file far down a tree.
  const platform::OpenablePath file(path);
  // Without the learning lock: it guards the scan's own calls only.
  if (call学习引擎(file.path(), LearnClean, 0) == -1) {
    platform::ui::messageBox("误报解决失败", platform::ui::ErrorStyle, "错误");
  } else {
    platform::ui::messageBox("误报解决成功", platform::ui::InformationStyle, "提示");
  }
  results.setCellIf(row, 5, "已忽略", 1, path);
}

}  // namespace

void connectResultHandlers() {
  超级列表框EX1->onRightClick(showResultMenu);
  按钮EX1->onClick(startProcessingAllThreats);
  onWorkerStopRequest(abandonProcessingAllThreats);
}

void showResultMenu(int row) {
  if (row == 0) return;
  超级列表框EX1->setCurrentRow(row);
  resultMenu->popup();
}

void applyResultAction(int item) {
  if (超级列表框EX1->currentRow() == 0) return;
  switch (item) {
    case DeclareFalsePositive:
      declareFalsePositive();
      break;
    case Quarantine: {
      int quarantined = quarantine::quarantineFile(currentCell(1), currentCell(2), currentCell(3));
      setStatus(quarantined == 1 ? "已隔离" : "处理失败");
      break;
    }
    case Delete:
      setStatus(deleteThreatFile(currentCell(1)) ? "已删除" : "处理失败");
      break;
    case Ignore:
      setStatus("已忽略");
      break;
    default:
      break;
  }
}

}  // namespace korvale::app
