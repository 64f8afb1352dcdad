/*
 * Reads the signed decimal integer that a text begins with, saturating at the 32-bit limits
 * instead of overflowing.
 */
#include "engines/cloud/decimal_text.h"

#include <algorithm>
#include <cstdint>

namespace korvale::quilmer {

int leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One past INT32_MAX, so "-2147483648" still gives INT32_MIN; positive values are capped again
  // at the end.
  constexpr std::int64_t Limit = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), Limit);
  if (negative) return static_cast<int>(-magnitude);
  return static_cast<int>(std::min<std::int64_t>(magnitude, INT32_MAX));
}

}  // namespace korvale::quilmer
