#include "app/shell/legacy_import.h"

#include <optional>
#include <string>

#include "app/core/late_bound_imports.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/known_folders.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale {
namespace {

constexpr int Merge = 1;
constexpr int Overwrite = -1;

// Merge: the old content, then the earlier version's. Overwrite: the earlier
// version's only. A file that exists but cannot be read is left as it is:
// writing without its content would lose it. False when the definition did
// not come over.
bool importDefinition(const std::string& source, const std::string& target, int answer) {
  std::optional<std::string> added = platform::readWholeFile(source);
  if (!added) return false;
  std::string content;
  if (answer == Merge && platform::pathExists(target)) {
    std::optional<std::string> old = platform::readWholeFile(target);
    if (!old) return false;
    content = *old;
  }
  return platform::replaceFile(target, content + *added);
}

// False when any file of the folder did not come over.
bool importFiles(const std::string& folder, const std::string& into, int answer, bool definitions) {
  bool all = true;
  for (const auto& entry : platform::listFolder(folder)) {
    if (entry.kind == platform::FolderEntry::Folder) continue;
    // Under a name of the program's own temporary files, the next start would
    // take it for a leftover and delete it: it stays in the old folder.
    if (platform::isReplaceLeftover(entry.name)) {
      all = false;
      continue;
    }
    std::string source = folder + "/" + entry.name;
    std::string target = into + "/" + entry.name;
    if (!(definitions ? importDefinition(source, target, answer) : platform::moveFile(source, target))) all = false;
  }
  return all;
}

}  // namespace

void importLegacyData() {
  std::string legacy = platform::environmentFolder("appdata") + "/korvaletw";
  if (!platform::pathExists(legacy)) return;
  int answer = platform::ui::messageBox("检测到旧版本 korvale 杀毒病毒库、隔离区数据, 是否导入?",
                                        platform::ui::QuestionStyle, "兼容向导", "覆盖现有数据");
  if (answer != Merge && answer != Overwrite) return;
  std::string run = platform::programFolder();
  bool definitions = importFiles(legacy + "/VirusSS", run + "/Def", answer, true);
  bool quarantine = importFiles(legacy + "/KtwBin", run + "/QZVirBin", answer, false);
  // The learning engine loaded "Def" before the import: its next save would
  // write its stores from memory over the imported ones.
  call学习初始化();
  // A file that did not come over exists only in the old folder: the folder
  // stays, so nothing is lost, and the next start offers the import again.
  if (!definitions || !quarantine) {
    platform::ui::messageBox("导入旧版本 korvale 杀毒数据失败, 部分文件未能导入", platform::ui::ErrorStyle, "兼容向导");
    return;
  }
  if (platform::ui::messageBox("导入旧版本 korvale 杀毒数据成功, 是否删除旧版本数据?", platform::ui::QuestionStyle,
                               "兼容向导") == 1)
    platform::removeFolderTree(legacy);
}

}  // namespace korvale
