/*
 * Checks that timeText writes a date in Chinese form without leading zeros, dropping trailing zero
 * time parts while keeping inner zeros.
 */
#include "common/time_text.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(TimeText, DropsLeadingZerosAndTrailingZeroTimeParts) {
  const struct {
    int hour, minute, second;
    const char* expected;
  } cases[] = {
      {9, 5, 7, "2014年8月2日9时5分7秒"},
      {10, 5, 0, "2014年8月2日10时5分"},
      {10, 0, 0, "2014年8月2日10时"},
      {0, 0, 0, "2014年8月2日"},
      {0, 5, 0, "2014年8月2日0时5分"},
      {10, 0, 3, "2014年8月2日10时0分3秒"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 114 and 7 mean August 2014.
    t.tm_year = 114;
    t.tm_mon = 7;
    t.tm_mday = 2;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(timeText(t), c.expected);
  }
}

}  // namespace
}  // namespace korvale
