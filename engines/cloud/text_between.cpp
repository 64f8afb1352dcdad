/*
 * Cuts out the trimmed text between two delimiters, repeating the search occurrence times, each
 * round starting at the previous right delimiter.
 */
#include "engines/cloud/text_between.h"

#include "engines/cloud/gbk_text.h"

namespace korvale::quilmer {

std::string textBetween(std::string_view text, std::string_view left, std::string_view right, int occurrence,
                        int start) {
  std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  std::string_view between;
  for (int n = 0; n < (occurrence > 1 ? occurrence : 1); ++n) {
    std::size_t b = findText(text, left, from);
    if (b == NotFound) return std::string();
    // Searched from b, so a right that overlaps left is found inside it and gives an empty text.
    std::size_t e = findText(text, right, b);
    if (e == NotFound) return std::string();
    std::size_t begin = b + left.size();
    between = e > begin ? text.substr(begin, e - begin) : std::string_view();
    from = e;
  }
  return trimBlanks(between);
}

}  // namespace korvale::quilmer
