#include "platform/ini_file.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace korvale::platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Where the line after the one at `start` begins; the text's size after the last.
std::size_t nextLine(std::string_view text, std::size_t start) {
  std::size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// The line that starts at `start`, without its line end.
std::string_view lineAt(std::string_view text, std::size_t start) {
  std::string_view line = text.substr(start, nextLine(text, start) - start);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size(); start = nextLine(text, start))
    lines.emplace_back(lineAt(text, start));
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionOf(std::string_view line) {
  std::string_view t = trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, and where its value starts.
std::optional<std::pair<std::string_view, std::size_t>> keyOf(std::string_view line) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(trim(line.substr(0, eq)), eq + 1);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The value of `key` in `section` of the settings text, read in place: a
// description from the update server may hold millions of lines.
std::optional<std::string_view> valueIn(std::string_view text, const std::string& section, const std::string& key) {
  bool inSection = false;
  for (std::size_t start = 0; start < text.size(); start = nextLine(text, start)) {
    std::string_view line = lineAt(text, start);
    if (std::optional<std::string_view> name = sectionOf(line)) {
      inSection = sameName(*name, section);
    } else if (inSection) {
      std::optional<std::pair<std::string_view, std::size_t>> entry = keyOf(line);
      if (entry && sameName(entry->first, key)) return unquote(trim(line.substr(entry->second)));
    }
  }
  return std::nullopt;
}

// Sets `key` in `section` of the file's lines: the key's first line in the
// section is replaced; a new key goes after the section's last non-blank line,
// a new section at the end.
void setKey(std::vector<std::string>& lines, const std::string& section, const std::string& key,
            const std::string& value) {
  const std::string entry = key + "=" + value;
  std::size_t header = 0;
  while (header < lines.size() && !(sectionOf(lines[header]) && sameName(*sectionOf(lines[header]), section)))
    ++header;
  if (header == lines.size()) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
    return;
  }
  std::size_t insertAfter = header;
  for (std::size_t i = header + 1; i < lines.size() && !sectionOf(lines[i]); ++i) {
    auto found = keyOf(lines[i]);
    if (found && sameName(found->first, key)) {
      lines[i] = entry;
      return;
    }
    if (!trim(lines[i]).empty()) insertAfter = i;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), entry);
}

}  // namespace

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t bufferSize) {
  std::string value = fallback;
  if (std::optional<std::string> text = readWholeFile(file))
    if (std::optional<std::string_view> found = valueIn(*text, section, key)) value = *found;
  if (bufferSize > 0 && value.size() > bufferSize - 1) value.resize(bufferSize - 1);
  return value;
}

bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  const ProfileEntry entry[] = {{key, value}};
  return writeProfileStrings(file, section, entry);
}

bool writeProfileStrings(const std::string& file, const std::string& section,
                         std::span<const ProfileEntry> entries) {
  std::optional<std::string> text = readWholeFile(file);
  // Replacing a file that is there but cannot be read would drop every line of it.
  if (!text && pathExists(file)) return false;
  std::vector<std::string> lines = splitLines(text.value_or(std::string()));
  for (const ProfileEntry& entry : entries) setKey(lines, section, entry.key, entry.value);
  return replaceFile(file, joinLines(lines));
}

}  // namespace korvale::platform
