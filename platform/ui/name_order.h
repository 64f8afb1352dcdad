#pragma once

#include <string>
#include <vector>

namespace korvale::platform::ui {

// Sorts names in the order a folder tree shows them: by a case-insensitive
// comparison of their text, names that compare equal so by byte order.
void sortByName(std::vector<std::string>& names);

}  // namespace korvale::platform::ui
