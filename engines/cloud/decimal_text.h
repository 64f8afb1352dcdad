#pragma once

#include <string_view>

namespace korvale::quilmer {

// The integer that a text begins with: leading white space, an optional sign
// and the decimal digits up to the first other character; 0 without digits.
// A value beyond the 32-bit range stops at its end.
int leadingInteger(std::string_view text);

}  // namespace korvale::quilmer
