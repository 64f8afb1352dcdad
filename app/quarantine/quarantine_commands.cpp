#include <string>

#include "app/quarantine/quarantine_page.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

namespace {

// Whether nothing of the quarantine folder stayed. A link in the folder's place
// goes as a link: what it names is not the quarantine's.
bool removeQuarantineFolder(const std::string& folder) {
  if (platform::isSymbolicLink(folder)) return platform::removeFile(folder);
  return !platform::pathExists(folder) || platform::removeFolderTree(folder);
}

}  // namespace

void deleteQuarantined() {
  std::optional<QuarantineEntry> entry = currentQuarantineEntry();
  if (!entry) return;
  if (!platform::removeFile(entry->quarantineFilePath)) {
    platform::ui::messageBox("文件删除失败", platform::ui::ErrorStyle, "文件删除");
    return;
  }
  platform::ui::messageBox("文件删除成功", platform::ui::InformationStyle, "文件删除");
  startQuarantineListRefresh();
}

void clearQuarantine() {
  const std::string folder = platform::programFolder() + "/QZVirBin";
  const bool cleared = removeQuarantineFolder(folder);
  platform::ensureDirectory(folder);
  if (cleared) platform::ui::messageBox("列表清空成功", platform::ui::InformationStyle, "列表清空");
  else platform::ui::messageBox("列表清空失败", platform::ui::ErrorStyle, "列表清空");
  startQuarantineListRefresh();
}

}  // namespace korvale::app
