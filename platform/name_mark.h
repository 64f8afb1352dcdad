#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The mark that ends the names the program gives its own files (temporary
// files, a batch's record): six random letters or digits, so that a name made
// while another stands is never taken twice, and the start-up can tell these
// files from names a user chose.
namespace korvale::platform {

inline constexpr std::size_t NameMarkLetters = 6;

// Six fresh letters or digits.
std::string freshNameMark();
// Whether `text` is made of the mark's letters and digits only.
bool isOfNameMarkLetters(std::string_view text);

}  // namespace korvale::platform
