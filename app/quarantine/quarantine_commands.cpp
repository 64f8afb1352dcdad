#include <string>

#include "app/quarantine/quarantine_page.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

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
  // A link in the folder's place goes as a link: what it names is not the quarantine's.
  if (platform::isSymbolicLink(folder)) platform::removeFile(folder);
  else platform::removeFolderTree(folder);
  platform::ensureDirectory(folder);
  platform::ui::messageBox("列表清空成功", platform::ui::InformationStyle, "列表清空");
  startQuarantineListRefresh();
}

}  // namespace korvale::app
