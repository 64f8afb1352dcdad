#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The contents of the records of each name, in bundle order, and the names in
// the order they first appear.
struct NameRecords {
  std::string_view name;
  std::vector<std::string_view> contents;
};

std::vector<NameRecords> recordsByName(const std::vector<BundleRecord>& records) {
  std::vector<NameRecords> byName;
  std::unordered_map<std::string_view, std::size_t> slotOf;
  for (const BundleRecord& record : records) {
    auto [slot, fresh] = slotOf.try_emplace(record.name, byName.size());
    if (fresh) byName.push_back({record.name, {}});
    byName[slot->second].contents.push_back(record.content);
  }
  return byName;
}

// What the file holds followed by every record of its name. A file that
// exists but cannot be read is left as it is, since writing without its
// content would lose it.
bool mergeInto(const std::string& target, const std::vector<std::string_view>& contents) {
  std::string merged;
  if (platform::pathExists(target)) {
    std::optional<std::string> old = platform::readWholeFile(target);
    if (!old) return false;
    merged = std::move(*old);
  }
  std::size_t size = merged.size();
  for (std::string_view content : contents) size += content.size();
  merged.reserve(size);
  for (std::string_view content : contents) merged.append(content);
  return platform::replaceFile(target, merged);
}

// Each file is written once, with everything its records make of it: reading
// and writing it again for each record would take time that grows with the
// square of its records, and a kill between two writes of an overwrite would
// leave a record that a later one of its name replaces. True when the bundle
// held records and every one of them was written.
bool importBundle(const std::string& path, bool merge) {
  // An empty, missing or unreadable file holds no record.
  std::string data = platform::readWholeFile(path).value_or(std::string());
  std::vector<BundleRecord> records = readBundle(data);
  std::string folder = platform::programFolder() + "/Def";
  bool allWritten = !records.empty();
  // One file at a time: a bundle may name thousands of files.
  for (const NameRecords& name : recordsByName(records)) {
    std::string target = folder + "/" + std::string(name.name);
    bool written = isPlainFileName(name.name) &&
                   (merge ? mergeInto(target, name.contents) : platform::replaceFile(target, name.contents.back()));
    allWritten = written && allWritten;
  }
  return allWritten;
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
  bool imported = importBundle(path, answer == Merge);
  // Before the box: a learn call made while it is open must not write the
  // stores read before the import back over the imported files.
  call学习初始化();
  if (imported)
    platform::ui::messageBox("病毒库导入成功", platform::ui::InformationStyle, Title);
  else
    platform::ui::messageBox("病毒库导入失败", platform::ui::ErrorStyle, Title);
}

}  // namespace korvale::app
