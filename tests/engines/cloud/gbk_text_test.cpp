// Searching GBK replies: a trail byte can look like an ASCII letter, and a
// match must never begin there.
#include <gtest/gtest.h>

#include "engines/cloud/gbk_text.h"
#include "engines/cloud/text_between.h"

namespace korvale::quilmer {
namespace {

TEST(GbkText, MatchesBeginOnCharactersOnlyAndIgnoreAsciiCase) {
  // 0x81 0x71 is one double-byte character whose second byte is "q".
  EXPECT_EQ(findText("\x81qvm", "qvm"), NotFound);
  EXPECT_EQ(findText("\x81qvmQVM", "qvm"), 4u);
  EXPECT_EQ(replaceText("\x81qvm/QvMqvm", "qvm", "Kvo"), "\x81qvm/KvoKvo");
  EXPECT_EQ(replaceText("qvqvmm", "qvm", "Kvo"), "qvKvom");
  // A lead byte before a byte that cannot trail stands alone, so the "<" after it still matches.
  EXPECT_EQ(findText("\x81<a>", "<A>"), 1u);
  // Double-byte characters of the pattern compare exactly.
  EXPECT_TRUE(containsText("x\xB2\xA1y", "\xB2\xA1"));
  EXPECT_FALSE(containsText("x\xB2\x81y", "\xB2\xA1"));
}

TEST(GbkText, TrimsAsciiAndFullWidthBlanksOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"\xA1\xA1 abc\xA1\xA1 ", "abc"},
      {"\tabc\r\n", "\tabc\r\n"},
      {"abc\xB0\xA1", "abc\xB0\xA1"},   // a character ending in A1 is no blank
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"}, // nor is the A1 left after it
      {"\xA1\xA1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimBlanks(c.in), c.out) << c.in;
}

TEST(TextBetween, TextsBetweenDelimiters) {
  const struct {
    std::string text;
    int occurrence, start;
    std::string between;
  } cases[] = {
      {"x<A> one </a>y", 1, 1, "one"},
      {"<a>1</a><a>2</a>", 2, 1, "2"},
      {"<a>1</a><a>2</a>", 0, 1, "1"},
      {"<a>1</a><a>2</a>", 1, 5, "2"},
      {"<a>1</a>", 2, 1, ""},
      {"</a>1<a>", 1, 1, ""},  // reversed
      {"x</a>", 1, 1, ""},     // a right delimiter without its left one
      {"<a>1", 1, 1, ""},
      {"<a></a>", 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textBetween(c.text, "<a>", "</a>", c.occurrence, c.start), c.between) << c.text << " " << c.occurrence;
}

}  // namespace
}  // namespace korvale::quilmer
