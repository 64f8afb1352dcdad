// The scan's elapsed time as the page shows it.
#include "app/scan/format_elapsed.h"

#include <gtest/gtest.h>

namespace korvale::app {
namespace {

TEST(FormatElapsed, TwoDigitsEachAndHoursUnwrapped) {
  EXPECT_EQ(formatElapsed(0), "00:00:00");
  EXPECT_EQ(formatElapsed(3661), "01:01:01");
  EXPECT_EQ(formatElapsed(360000), "100:00:00");
}

}  // namespace
}  // namespace korvale::app
