#pragma once

#include <string>
#include <string_view>

namespace korvale::quilmer {

// The text of GBK `text` between `left` and the first `right` after it,
// trimmed of blanks; the `occurrence`-th such text (0 counts as 1), searching
// from the 1-based `start`. Empty when a delimiter is missing, including a
// `right` with no `left` before it.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right, int occurrence = 1,
                        int start = 1);

}  // namespace korvale::quilmer
