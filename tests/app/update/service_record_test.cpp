/*
 * Checks serviceRecordOf against a table of pages, each paired with the fields it must yield: a
 * page is split at its colons from the first "Service" tag, in any letter case, or from its start
 * when there is none.
 */
#include "app/update/service_record.h"

#include <gtest/gtest.h>

namespace korvale::app {
namespace {

TEST(ServiceRecord, SplitsFromTheFirstServiceTagAsTheFieldsStand) {
  const struct {
    const char* what;
    std::string page;
    // Compared whole, so the number of fields counts as much as their text: an empty page must
    // give no fields at all.
    UpdateServiceRecord fields;
  } cases[] = {
      {"text around it", "<p>Service:u:h:p:x</p>\r\n", {"Service", "u", "h", "p", "x</p>\r\n"}},
      {"any letter case, kept", "sErViCe: u :h::x:", {"sErViCe", " u ", "h", "", "x"}},
      {"an empty user name", "Service::h:p:x", {"Service", "", "h", "p", "x"}},
      {"the first of two", "a Service:1:2 Service:3", {"Service", "1", "2 Service", "3"}},
      {"no tag: the whole page", "a:b:c", {"a", "b", "c"}},
      {"ends at the fourth colon", "Service:u:h:p:", {"Service", "u", "h", "p"}},
      {"two colons at the end", "Service:u:h:p::", {"Service", "u", "h", "p", ""}},
      {"an empty page", "", {}},
      // GBK: 0x81 'S' is one character, so no tag begins inside it.
      {"a tag inside a double-byte character", "x:\x81Service:u:h:p", {"x", "\x81Service", "u", "h", "p"}},
      {"a tag after a double-byte character", "\x81\x40Service:u", {"Service", "u"}},
  };
  // The case's name goes into the failure message, so a mismatch names its row.
  for (const auto& c : cases) EXPECT_EQ(serviceRecordOf(c.page), c.fields) << c.what;
}

}  // namespace
}  // namespace korvale::app
