/*
 * Test helpers for files on disk: a scratch folder that mkdtemp makes unique under the program
 * folder and that is removed with its whole tree on destruction, whole-file binary reads and
 * writes, seeded byte generation, and listings of folders for assertions. folderContent reads each
 * regular file through readFile and shortens it with contentSummary, so a mismatch in a large file
 * shows as a size and a digest. A failure to create or write is reported to the running test
 * through ADD_FAILURE instead of being thrown, so the test goes on.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/run_directory.h"

namespace korvale::test {

ScratchFolder::ScratchFolder() {
  std::string pattern = platform::programFolder() + "/scratch-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
  // rather than the string's own storage.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) ADD_FAILURE() << "cannot make " << pattern;
  path_ = name.data();
}

ScratchFolder::~ScratchFolder() { removeTree(path_); }

void writeFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string contentSummary(std::string_view content) {
  // Content of up to 64 bytes comes back unchanged. From 65 bytes on it becomes "<size bytes,
  // digest>".
  if (content.size() <= 64) return std::string(content);
  std::uint64_t digest = 14695981039346656037u;  // FNV-1a
  for (unsigned char c : content) digest = (digest ^ c) * 1099511628211u;
  // 16 hex digits plus the terminating NUL.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(digest));
  return "<" + std::to_string(content.size()) + " bytes, " + digits + ">";
}

std::map<std::string, std::string> folderContent(const std::string& folder) {
  std::map<std::string, std::string> entries;
  // The map orders entries by file name, so two listings compare regardless of the order the
  // directory yields them in.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    entries[entry.path().filename()] = entry.is_regular_file() ? contentSummary(readFile(entry.path())) : "";
  return entries;
}

std::string randomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  // Only the low 8 bits of each 32-bit draw are kept, so the same seed and count always give the
  // same bytes.
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::set<std::string> folderTree(const std::string& folder) {
  std::set<std::string> paths;
  std::error_code error;
  // The error_code form ends quietly on a missing folder or a failed step instead of throwing,
  // keeping whatever was gathered so far.
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    paths.insert(std::filesystem::relative(entry->path(), folder).string());
  return paths;
}

}  // namespace korvale::test
