#pragma once

#include <ctime>
#include <string>

namespace korvale {

// The date and time of log lines and quarantine records, without leading zeros:
// "2014年8月22日9时5分7秒"; the trailing zero parts of the time are left out
// ("9时5分", "9时", or the date alone at midnight).
std::string timeText(const std::tm& local);

// The current local time as a broken-down time.
std::tm localNow();

}  // namespace korvale
