#include "platform/ini_file.h"

#include <optional>
#include <vector>

#include "platform/file_io.h"

namespace korvale::platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, and where its value starts.
std::optional<std::pair<std::string, std::size_t>> keyOf(const std::string& line) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::make_pair(trim(line.substr(0, eq)), eq + 1);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t bufferSize) {
  std::string value = fallback;
  if (std::optional<std::string> text = readWholeFile(file)) {
    bool inSection = false;
    for (const std::string& line : splitLines(*text)) {
      if (std::optional<std::string> name = sectionOf(line)) {
        inSection = sameName(*name, section);
        continue;
      }
      if (!inSection) continue;
      std::optional<std::pair<std::string, std::size_t>> entry = keyOf(line);
      if (entry && sameName(entry->first, key)) {
        value = unquote(trim(line.substr(entry->second)));
        break;
      }
    }
  }
  if (bufferSize > 0 && value.size() > bufferSize - 1) value.resize(bufferSize - 1);
  return value;
}

bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::optional<std::string> text = readWholeFile(file);
  // Replacing a file that is there but cannot be read would drop every line of it.
  if (!text && pathExists(file)) return false;
  std::vector<std::string> lines = splitLines(text.value_or(std::string()));
  const std::string entry = key + "=" + value;
  std::size_t header = 0;
  while (header < lines.size() && !(sectionOf(lines[header]) && sameName(*sectionOf(lines[header]), section)))
    ++header;
  if (header == lines.size()) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
    return replaceFile(file, joinLines(lines));
  }
  // A new key goes after the section's last non-blank line.
  std::size_t insertAfter = header;
  for (std::size_t i = header + 1; i < lines.size() && !sectionOf(lines[i]); ++i) {
    std::optional<std::pair<std::string, std::size_t>> found = keyOf(lines[i]);
    if (found && sameName(found->first, key)) {
      lines[i] = entry;
      return replaceFile(file, joinLines(lines));
    }
    if (!trim(lines[i]).empty()) insertAfter = i;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), entry);
  return replaceFile(file, joinLines(lines));
}

}  // namespace korvale::platform
