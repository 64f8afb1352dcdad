#pragma once

#include <cstddef>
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

}  // namespace korvale::platform
