#include <optional>
#include <string>
#include <vector>

#include "app/definitions/bundle_commands.h"
#include "app/definitions/definition_bundle.h"
#include "common/time_text.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/known_folders.h"
#include "platform/run_directory.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

namespace {

constexpr char Title[] = "病毒库导出";

bool isDefinitionFile(const platform::FolderEntry& entry) {
  constexpr std::string_view extension = ".def";
  return entry.kind == platform::FolderEntry::File && entry.name.size() >= extension.size() &&
         entry.name.compare(entry.name.size() - extension.size(), extension.size(), extension) == 0;
}

// The file listed last comes first in the bundle. Nothing when a file cannot
// be read: carried as empty, it would empty its store wherever the bundle is
// imported over the definitions.
std::optional<std::string> packFolder(const std::string& folder, const std::vector<std::string>& names) {
  std::string bundle;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::optional<std::string> content = platform::readWholeFile(folder + "/" + *name);
    if (!content) return std::nullopt;
    appendRecord(bundle, *name, *content);
  }
  return bundle;
}

// Only into the desktop folder itself: without one the bundle is not written anywhere else.
bool writeToDesktop(const std::string& bundle) {
  std::string name = bundleFileName(localNow());
  std::string desktop = platform::desktopFolder();
  return platform::isDirectory(desktop) && platform::replaceFile(desktop + "/" + name, bundle);
}

}  // namespace

void exportDefinitions() {
  std::string folder = platform::programFolder() + "/Def";
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : platform::listFolder(folder))
    if (isDefinitionFile(entry)) names.push_back(entry.name);
  if (names.empty()) {
    platform::ui::messageBox("当前病毒库为空", platform::ui::ErrorStyle, Title);
    return;
  }
  std::optional<std::string> bundle = packFolder(folder, names);
  if (bundle && writeToDesktop(*bundle))
    platform::ui::messageBox("病毒库导出成功, 文件存放于桌面", platform::ui::InformationStyle, Title);
  else
    platform::ui::messageBox("病毒库导出失败", platform::ui::ErrorStyle, Title);
}

}  // namespace korvale::app
