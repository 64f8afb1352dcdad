#include <optional>
#include <string>

#include "app/core/late_bound_imports.h"
#include "app/definitions/bundle_commands.h"
#include "app/definitions/definition_bundle.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_box.h"

namespace korvale::app {

namespace {

constexpr char Title[] = "病毒库导入";
constexpr int Merge = 1;
constexpr int Overwrite = -1;

// Merge appends to what the file holds; a file that exists but cannot be read
// is left as it is, since writing without its content would lose it.
void writeRecord(const std::string& folder, const BundleRecord& record, bool merge) {
  std::string target = folder + "/" + std::string(record.name);
  std::string content;
  if (merge && platform::pathExists(target)) {
    std::optional<std::string> old = platform::readWholeFile(target);
    if (!old) return;
    content = std::move(*old);
  }
  content.append(record.content);
  platform::replaceFile(target, content);
}

void importBundle(const std::string& path, bool merge) {
  // An empty, missing or unreadable file holds no record.
  std::string data = platform::readWholeFile(path).value_or(std::string());
  std::string folder = platform::programFolder() + "/Def";
  for (const BundleRecord& record : readBundle(data)) writeRecord(folder, record, merge);
}

}  // namespace

void importDefinitions() {
  std::string path = platform::ui::chooseFileToOpen("选择病毒库文件：", "病毒库文件（*.dcef）", "*.dcef");
  int answer = path.empty() ? 0
                            : platform::ui::messageBox("是否导入当前病毒库?", platform::ui::QuestionStyle, Title,
                                                       "覆盖现有病毒库");
  if (answer != Merge && answer != Overwrite) {
    // The stores are read again even when nothing was imported.
    call学习初始化();
    return;
  }
  importBundle(path, answer == Merge);
  // Before the box: a learn call made while it is open must not write the
  // stores read before the import back over the imported files.
  call学习初始化();
  platform::ui::messageBox("病毒库导入成功", platform::ui::InformationStyle, Title);
}

}  // namespace korvale::app
