#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The definition bundle: records of a file name, the small separator, the
// file's bytes and the big separator, with no header, count or escaping.
namespace korvale::app {

inline constexpr std::string_view SmallSeparator = "||||\xD0\xA1\xB7\xD6\xB8\xF4\xB7\xFB||||";
inline constexpr std::string_view BigSeparator = "||||\xB4\xF3\xB7\xD6\xB8\xF4\xB7\xFB||||";

struct BundleRecord {
  std::string_view name;
  std::string_view content;
};

// Splits at every non-overlapping occurrence of `separator`, left to right.
// Each occurrence ends one piece, empty ones included; what follows the last
// occurrence is one more piece only when it is not empty.
std::vector<std::string_view> splitAt(std::string_view data, std::string_view separator);

// Adds one record at the end of `bundle`.
void appendRecord(std::string& bundle, std::string_view name, std::string_view content);

// The records of a bundle, in file order, each name cut at its first zero
// byte. Pieces without a small separator are not records: the tail of a cut
// file, or of a content that held the big separator's bytes.
std::vector<BundleRecord> readBundle(std::string_view data);

// Whether a record's name names a file directly inside the definition folder:
// one that is empty, "." or "..", or that holds "/", would write outside the
// folder or nowhere, and one that the start-up takes for the leftover of an
// interrupted write would be deleted at the next start.
bool isPlainFileName(std::string_view name);

// "导出_" and the year, month, day, hour, minute and second without leading
// zeros, then ".dcef".
std::string bundleFileName(const std::tm& local);

}  // namespace korvale::app
