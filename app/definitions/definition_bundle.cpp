/*
 * Builds and parses the definition bundle. appendRecord writes the name, the small separator, the
 * content and the big separator. readBundle splits the data at big separators, then each piece at
 * the small one. The name check and the file-name helper serve the import and export commands.
 */
#include "app/definitions/definition_bundle.h"

#include "platform/file_io.h"

namespace korvale::app {

std::vector<std::string_view> splitAt(std::string_view data, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = data.find(separator, start)) != std::string_view::npos; start = at + separator.size())
    pieces.push_back(data.substr(start, at - start));
  // A trailing empty piece is dropped: splitting "a|b|" at "|" gives "a" and "b", while "a||b"
  // gives "a", "", "b".
  if (start < data.size()) pieces.push_back(data.substr(start));
  return pieces;
}

void appendRecord(std::string& bundle, std::string_view name, std::string_view content) {
  bundle.append(name).append(SmallSeparator).append(content).append(BigSeparator);
}

std::vector<BundleRecord> readBundle(std::string_view data) {
  std::vector<BundleRecord> records;
  for (std::string_view piece : splitAt(data, BigSeparator)) {
    if (piece.find(SmallSeparator) == std::string_view::npos) continue;
    std::vector<std::string_view> parts = splitAt(piece, SmallSeparator);
    std::string_view name = parts[0].substr(0, parts[0].find('\0'));
    // Only the part between the first and second small separator becomes the content; any further
    // parts of the piece are dropped.
    records.push_back({name, parts.size() > 1 ? parts[1] : std::string_view()});
  }
  return records;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !platform::isReplaceLeftover(name);
}

std::string bundleFileName(const std::tm& t) {
  return "导出_" + std::to_string(t.tm_year + 1900) + std::to_string(t.tm_mon + 1) + std::to_string(t.tm_mday) +
         std::to_string(t.tm_hour) + std::to_string(t.tm_min) + std::to_string(t.tm_sec) + ".dcef";
}

}  // namespace korvale::app
