#include <atomic>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/quarantine/quarantine_page.h"
#include "app/quarantine/quarantine_record.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"

namespace korvale::app {

namespace {

std::atomic<bool> abandoned{false};

// One row of the list: the six cells and the entry behind them.
struct ListedFile {
  QuarantineEntry entry;
  std::vector<std::string> cells;
};

bool isQuarantineFileName(const std::string& name) { return name.ends_with(".qzb"); }

// The row of a quarantine file whose record is whole and whose header has six fields.
std::optional<ListedFile> listedFile(const std::string& path) {
  std::optional<SystemText> header = quarantine::readQuarantineHeader(path);
  if (!header) return std::nullopt;
  std::vector<SystemText> f = quarantine::splitQuarantineHeader(*header);
  if (f.size() != quarantine::QuarantineHeaderFieldCount) return std::nullopt;
  // Path, type, name, MD5, time, size.
  return ListedFile{{path, f[0]}, {f[0], f[4], f[5], f[1], f[3], f[2] + " Bytes"}};
}

// GUI thread: the rows and the entries take the place of the old ones in one
// step, so a handler never sees a list and an entry array that do not match.
void showListedFiles(std::vector<ListedFile>& files) {
  ui::ListView* list = 超级列表框EX2;
  if (!list) return;  // the window has gone
  list->deleteAllRows();
  quarantineEntries.clear();
  for (ListedFile& file : files) {
    int row = list->addRow();
    for (int column = 1; column <= static_cast<int>(file.cells.size()); ++column)
      list->setCell(row, column, file.cells[column - 1]);
    quarantineEntries.push_back(std::move(file.entry));
    list->setRowValue(row, static_cast<std::int64_t>(quarantineEntries.size()));
  }
  if (!files.empty()) list->refresh();
  标签EX12->setCaption("共计：" + std::to_string(list->rowCount()));
}

}  // namespace

void refreshQuarantineList() {
  int idle = 1;
  if (!quarantineListIdle.compare_exchange_strong(idle, 0)) return;
  // However the walk ends (without memory, for one), unless the GUI thread
  // takes the rows, a later request may refresh again.
  struct IdleAgain {
    bool handedOver = false;
    ~IdleAgain() {
      if (!handedOver) quarantineListIdle = 1;
    }
  } idleAgain;
  const std::string folder = platform::programFolder() + "/QZVirBin";
  std::vector<ListedFile> files;
  for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
    if (abandoned) break;
    if (entry.kind == platform::FolderEntry::Folder || !isQuarantineFileName(entry.name)) continue;
    if (std::optional<ListedFile> file = listedFile(folder + "/" + entry.name)) files.push_back(std::move(*file));
  }
  if (abandoned) return;
  platform::ui::runOnGuiThread([files = std::move(files)]() mutable {
    showListedFiles(files);
    quarantineListIdle = 1;
  });
  idleAgain.handedOver = true;
}

void abandonQuarantineListRefresh() { abandoned = true; }

}  // namespace korvale::app
