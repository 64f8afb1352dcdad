/*
 * Turns verdict texts into a class, builds them from learning scores, splits them into fields and
 * reads a level into a result row's risk cell; each function works on its argument alone.
 */
#include "app/scan/verdict.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace korvale::app {

VerdictClass classifyVerdict(const VerdictText& verdict) {
  // Safe is tested first, so a text holding both type words counts as safe.
  if (verdict.find(SafeType) != std::string::npos) return VerdictClass::Safe;
  if (verdict.find(SuspiciousType) != std::string::npos) return VerdictClass::Suspicious;
  return VerdictClass::Virus;
}

VerdictText verdictFromScore(std::int32_t score) {
  // A score of 85 gives "Malware.Orvund.Generic|", then the virus type, then "|85".
  if (score >= 80) return "Malware.Orvund.Generic|" + std::string(VirusType) + "|" + std::to_string(score);
  if (score >= 60) return "Suspicious.Orvund.Generic|" + std::string(SuspiciousType) + "|" + std::to_string(score);
  return SafeVerdict;
}

std::vector<std::string> splitVerdict(const VerdictText& verdict) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = verdict.find('|', start);
    // "a||b" yields "a", "" and "b"; an empty verdict yields one empty field.
    fields.push_back(verdict.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Leading blanks, a sign and the digits that follow, as the level's number;
// an overlong number is held at the 32-bit limits.
std::string riskCell(const std::string& level) {
  std::size_t at = 0;
  while (at < level.size() && (level[at] == ' ' || level[at] == '\t')) ++at;
  bool negative = false;
  if (at < level.size() && (level[at] == '-' || level[at] == '+')) negative = level[at++] == '-';
  std::int64_t value = 0;
  for (; at < level.size() && std::isdigit(static_cast<unsigned char>(level[at])); ++at) {
    value = value * 10 + (level[at] - '0');
    // Held one past the 32-bit maximum so the sign can still reach the minimum: "-9999999999"
    // becomes -2147483648 and "9999999999" becomes 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max() + 1LL;
  }
  if (negative) value = -value;
  value = std::max<std::int64_t>(value, std::numeric_limits<std::int32_t>::min());
  value = std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max());
  return std::to_string(value) + " %";
}

}  // namespace korvale::app
