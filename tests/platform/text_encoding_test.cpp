#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace korvale::platform {
namespace {

TEST(TextEncoding, GbkAndUtf8BothWays) {
  EXPECT_EQ(utf8ToGbk("风险 ab"), "\xB7\xE7\xCF\xD5 ab");
  EXPECT_EQ(gbkToUtf8("\xB2\xA1\xB6\xBE\xCE\xC4\xBC\xFE"), "病毒文件");
  std::string text(10000, 'x');
  text += "文件";
  EXPECT_EQ(gbkToUtf8(utf8ToGbk(text).value()), text);  // beyond one conversion buffer
}

TEST(TextEncoding, BytesThatAreNotGbkBecomeReplacementCharacters) {
  const struct {
    std::string gbk, utf8;
  } cases[] = {
      {"a\xFF" "b", "a\uFFFD" "b"},
      {"a\x81\x30" "b", "a\uFFFD" "0b"},  // a lead byte before a byte that cannot follow it
      {"ab\x81", "ab\uFFFD"},          // cut short
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8) << c.gbk;
}

TEST(TextEncoding, Utf8ThatGbkCannotCarryIsRefused) {
  EXPECT_FALSE(utf8ToGbk("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(utf8ToGbk("a\xC3"));            // not UTF-8
}

}  // namespace
}  // namespace korvale::platform
