/*
 * Splits whole seconds into hours, minutes and seconds, each padded to at least two digits.
 */
#include "app/scan/format_elapsed.h"

namespace korvale::app {

namespace {

std::string twoDigits(std::int64_t number) {
  std::string text = std::to_string(number);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

std::string formatElapsed(std::int32_t seconds) {
  std::int32_t hours = seconds / 3600;
  std::int32_t minutes = (seconds - hours * 3600) / 60;
  // 3725 seconds gives 1 hour, 2 minutes and 5 seconds: "01:02:05".
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds % 60);
}

}  // namespace korvale::app
