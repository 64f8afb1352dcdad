#include <optional>
#include <string>

#include "app/core/log_box.h"
#include "app/quarantine/quarantine_page.h"
#include "app/quarantine/quarantine_record.h"
#include "platform/file_io.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

namespace {

// "恢复" writes only to a path that names the place it was taken from on this
// machine: absolute, without "." or ".." pieces. A record made elsewhere (a
// Windows path, a relative one) would land wherever that text happens to lead.
bool isRestorablePath(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view piece(path.data() + start, end - start);
    if (piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

// The file name of a recorded path: after its last "/", and after the last "\"
// of that when it still holds one (a path recorded on Windows). Nothing when
// that leaves no usable name.
std::optional<std::string> recordedName(const std::string& recordedPath) {
  std::string name = recordedPath.substr(recordedPath.rfind('/') + 1);
  name = name.substr(name.rfind('\\') + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

void restoreFailed() { platform::ui::messageBox("文件恢复失败", platform::ui::ErrorStyle, "文件恢复"); }

// Writes the entry's content at `target`: beside it first, then moved into
// place, so a failed restore leaves nothing half written there. Only then do
// the log line, the box, the quarantine file's deletion and a new refresh follow.
void restoreEntryAt(const QuarantineEntry& entry, const std::optional<std::string>& target) {
  std::optional<quarantine::QuarantineRecord> record = quarantine::readQuarantineRecord(entry.quarantineFilePath);
  if (!record || !target || !platform::placeFile(*target, record->content)) {
    restoreFailed();
    return;
  }
  record.reset();
  writeLogLine("恢复文件" + entry.recordedPath);
  platform::ui::messageBox("文件恢复成功", platform::ui::InformationStyle, "文件恢复");
  platform::removeFile(entry.quarantineFilePath);
  startQuarantineListRefresh();
}

}  // namespace

void restoreQuarantined() {
  std::optional<QuarantineEntry> entry = currentQuarantineEntry();
  if (!entry) return;
  std::optional<std::string> target;
  if (isRestorablePath(entry->recordedPath)) target = entry->recordedPath;
  restoreEntryAt(*entry, target);
}

void restoreQuarantinedTo() {
  std::optional<QuarantineEntry> entry = currentQuarantineEntry();
  if (!entry) return;
  std::string folder = platform::ui::pickFolder("选择文件放置位置", false);
  if (folder.empty()) return;
  std::optional<std::string> name = recordedName(entry->recordedPath);
  std::optional<std::string> target;
  if (name) target = folder + "/" + *name;
  restoreEntryAt(*entry, target);
}

}  // namespace korvale::app
