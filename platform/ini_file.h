#pragma once

#include <cstddef>
#include <span>
#include <string>

// Settings files of "[Section]" headers and "Key=Value" lines. Section and key
// names compare without regard to the case of ASCII letters.
namespace korvale::platform {

// The value of `key` in `section`, trimmed of blanks (and of one pair of
// enclosing quotes), cut to `bufferSize` - 1 bytes; `fallback` when the file,
// the section or the key is missing.
std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t bufferSize = 10240);

// Sets `key` in `section` to `value`, creating the file and the section when
// they are missing and keeping every other line. The file is replaced in one
// step, never left half-written; one that exists but cannot be read is left
// alone (false).
bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

struct ProfileEntry {
  std::string key;
  std::string value;
};

// Sets every key of `entries` in `section`, in their order, as one
// writeProfileString after another would, but in one replacement of the file:
// afterwards it holds all of the new values or, when the write fails, none.
bool writeProfileStrings(const std::string& file, const std::string& section, std::span<const ProfileEntry> entries);

}  // namespace korvale::platform
