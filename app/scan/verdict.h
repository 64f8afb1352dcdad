#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/texts.h"

namespace korvale::app {

enum class VerdictClass { Safe, Suspicious, Virus };

// By substring: "安全文件" safe, else "可疑文件" suspicious, else a virus.
VerdictClass classifyVerdict(const VerdictText& verdict);

// A learning score as a verdict: 80 and above a virus, 60-79 suspicious, else safe.
VerdictText verdictFromScore(std::int32_t score);

// The fields of a verdict split at every "|", empty pieces included.
std::vector<std::string> splitVerdict(const VerdictText& verdict);

// The risk cell of a result row: the level read as a decimal integer (0 when
// it is not a number), then " %".
std::string riskCell(const std::string& level);

}  // namespace korvale::app
