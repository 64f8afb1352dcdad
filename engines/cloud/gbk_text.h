#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Searching and trimming GBK text the way the service's replies and the form
// need it: ASCII letters match in either case, every other byte exactly, and a
// match never begins on the second byte of a double-byte character.
namespace korvale::quilmer {

inline constexpr std::size_t NotFound = std::string_view::npos;

// 2 at a GBK lead byte followed by a trail byte, else 1.
std::size_t characterLength(std::string_view text, std::size_t position);

// The position of the first match of `what` that begins on a character at or
// after `from`; NotFound when there is none.
std::size_t findText(std::string_view text, std::string_view what, std::size_t from = 0);

bool containsText(std::string_view text, std::string_view what);

// Every match of `what`, left to right and without overlaps, replaced by `with`.
std::string replaceText(std::string_view text, std::string_view what, std::string_view with);

// Without leading and trailing blanks: the ASCII space and the full-width
// space (A1 A1); tabs and line breaks are kept.
std::string trimBlanks(std::string_view text);

}  // namespace korvale::quilmer
