/*
 * Formats a broken-down time as date text without zero padding, dropping the trailing zero parts
 * of the time, and reads the current local time.
 */
#include "common/time_text.h"

namespace korvale {

namespace {
std::string number(int n) { return std::to_string(n); }
}  // namespace

std::string timeText(const std::tm& t) {
  std::string text = number(t.tm_year + 1900) + "年" + number(t.tm_mon + 1) + "月" + number(t.tm_mday) + "日";
  // A nonzero second keeps every time part, zeros included: 9:00:07 gives "9时0分7秒".
  if (t.tm_sec != 0)
    return text + number(t.tm_hour) + "时" + number(t.tm_min) + "分" + number(t.tm_sec) + "秒";
  if (t.tm_min != 0) return text + number(t.tm_hour) + "时" + number(t.tm_min) + "分";
  if (t.tm_hour != 0) return text + number(t.tm_hour) + "时";
  return text;
}

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace korvale
