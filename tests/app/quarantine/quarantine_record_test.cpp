/*
 * Checks the quarantine record format through both readers: readQuarantineRecord, which takes in a
 * whole record, and readQuarantineHeader, which takes in only the header for the list. A record is
 * a header of question-mark-separated fields, one separator and non-empty content.
 * splitQuarantineRecord and splitQuarantineHeader are checked on strings, and files sealed by
 * testing::writeSealedRecord are checked through both readers. Wherever a file is read,
 * expectHeaderReadAsRecord also requires the two readers to accept and refuse the same files.
 */
#include "app/quarantine/quarantine_record.h"

#include <gtest/gtest.h>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "tests/app/quarantine/quarantine_files.h"
#include "tests/support/files.h"

namespace korvale::quarantine {
namespace {

// A std::string copy, so the separator can be concatenated and measured. The header's six fields
// are path, MD5, size, time text, threat type and threat name.
const std::string Separator(QuarantineSeparator);
const std::string Header = "/home/u/a.exe?0123456789abcdef0123456789abcdef?3?2014年8月2日9时5分3秒?病毒文件?Trojan.X";

// The list reads only the header, piece by piece; it must accept exactly the
// files whose whole record a restore accepts, with the same header.
void expectHeaderReadAsRecord(const std::string& path, const std::string& what) {
  std::optional<QuarantineRecord> record = readQuarantineRecord(path);
  std::optional<SystemText> header = readQuarantineHeader(path);
  // Acceptance must match before the headers are compared, and ASSERT stops here so that record->
  // is never used when one side is empty.
  ASSERT_EQ(header.has_value(), record.has_value()) << what;
  if (header) {
    EXPECT_EQ(*header, record->header) << what;
  }
}

TEST(QuarantineRecord, SeparatorIsTheGbkBytesOfTheFourteenByteMark) {
  // Pins the exact bytes and the length, so any change to the constant's encoding or size fails
  // here.
  EXPECT_EQ(Separator, "\x7C\x7C\x7C\x7C\xB7\xD6\xB8\xF4\xB7\xFB\x7C\x7C\x7C\x7C");
  EXPECT_EQ(Separator.size(), 14u);
}

TEST(QuarantineRecord, SeparatorMustOccurExactlyOnceWithContentBehindIt) {
  const struct {
    const char* what;
    std::string content;
    bool accepted;
  } cases[] = {
      {"plain content", "MZ\x90", true},
      {"one byte", "x", true},
      {"nothing behind the separator", "", false},
      {"separator inside the content", "ab" + Separator + "cd", false},
      {"separator at the content's end", "abcd" + Separator, false},
      {"content that is the separator", Separator, false},
      // Occurrences do not overlap: the mark's tail "分隔符||||" after it is no second one.
      {"content that starts with the separator's tail", Separator.substr(4) + "tail", true},
  };
  test::ScratchFolder folder;
  for (const auto& c : cases) {
    // Each case goes through both the in-memory split and a sealed file, so both must apply the
    // same exactly-once, non-empty rule.
    std::string record = joinQuarantineRecord(Header, c.content);
    std::optional<QuarantineRecord> split = splitQuarantineRecord(record);
    EXPECT_EQ(split.has_value(), c.accepted) << c.what;

    testing::writeSealedRecord(folder / "r.qzb", record);
    std::optional<QuarantineRecord> read = readQuarantineRecord(folder / "r.qzb");
    ASSERT_EQ(read.has_value(), c.accepted) << c.what;
    expectHeaderReadAsRecord(folder / "r.qzb", c.what);
    if (read) {
      EXPECT_EQ(read->header, Header);
      EXPECT_EQ(read->content, c.content);
    }
  }
  EXPECT_FALSE(splitQuarantineRecord("no separator at all"));
}

TEST(QuarantineRecord, HeaderSplitsAtEveryQuestionMarkAndDropsOnlyAnEmptyLastPiece) {
  const struct {
    const char* header;
    std::vector<std::string> fields;
  } cases[] = {
      {"p?m?3?t?病毒文件?Name", {"p", "m", "3", "t", "病毒文件", "Name"}},
      {"p?m?3?t?病毒文件?", {"p", "m", "3", "t", "病毒文件"}},  // empty threat name: five
      {"p?m?3?t?病毒文件?Na?me", {"p", "m", "3", "t", "病毒文件", "Na", "me"}},
      {"p??3", {"p", "", "3"}},
      {"?p", {"", "p"}},
      {"?", {""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitQuarantineHeader(c.header), c.fields) << c.header;
}

TEST(QuarantineRecord, EveryDamageToAQuarantineFileFailsCleanly) {
  test::ScratchFolder folder;
  const std::string good = folder / "good.qzb";
  // 300 random bytes follow the header, and the intact file must read, so each failure below comes
  // from the damage alone.
  testing::writeSealedRecord(good, joinQuarantineRecord(Header, test::randomBytes(300, 11)));
  ASSERT_TRUE(readQuarantineRecord(good));
  const std::string bytes = test::readFile(good);
  const std::string damaged = folder / "damaged.qzb";

  // Every truncation, from an empty file to one byte short, must be refused by both readers.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    test::writeFile(damaged, bytes.substr(0, length));
    EXPECT_FALSE(readQuarantineRecord(damaged)) << "cut to " << length;
    EXPECT_FALSE(readQuarantineHeader(damaged)) << "cut to " << length;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    // The flipped bit cycles with the offset (at % 8), so across the file each of the eight bit
    // positions is hit.
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << at % 8));
    test::writeFile(damaged, flipped);
    EXPECT_FALSE(readQuarantineRecord(damaged)) << "byte " << at << " flipped";
    EXPECT_FALSE(readQuarantineHeader(damaged)) << "byte " << at << " flipped";
  }
  for (std::size_t extra = 1; extra < 8; ++extra) {
    test::writeFile(damaged, bytes + std::string(extra, '\0'));
    EXPECT_FALSE(readQuarantineRecord(damaged)) << extra << " bytes appended";
    EXPECT_FALSE(readQuarantineHeader(damaged)) << extra << " bytes appended";
  }
  // A correctly enciphered file whose plaintext is no compressed block, then one that holds a
  // compressed block of nothing: both are refused.
  test::writeFile(damaged, encipherBlock("enciphered, but no compressed block", testing::DefaultPassword));
  EXPECT_FALSE(readQuarantineRecord(damaged)) << "no compressed block";
  test::writeFile(damaged, encipherBlock(packCompressedBlock(""), testing::DefaultPassword));
  EXPECT_FALSE(readQuarantineRecord(damaged)) << "compressed block of nothing";
  testing::writeSealedRecord(damaged, joinQuarantineRecord(Header, "x"), "another password");
  EXPECT_FALSE(readQuarantineRecord(damaged)) << "another password";
  EXPECT_FALSE(readQuarantineRecord(folder / "missing.qzb"));
  EXPECT_FALSE(readQuarantineRecord(folder.path())) << "a folder";
  // At this point damaged holds the record sealed under another password, so the header reader
  // must refuse it, the missing file and the folder, as the record reader does.
  for (const std::string& path : {damaged, folder / "missing.qzb", folder.path()}) expectHeaderReadAsRecord(path, path);
}

// The list's reader gets the record in pieces of whatever size inflating
// gives; a separator or a header that spans two pieces counts the same.
TEST(QuarantineRecord, HeaderIsReadAsTheRecordWhereverSeparatorsFall) {
  test::ScratchFolder folder;
  const std::string separator = Separator;
  const std::string path = folder / "r.qzb";
  // Header lengths near 65536 and its double. Five 'h' fewer plus the six characters of "?a?b?c"
  // make each header one byte longer than the figure, so 65536 gives 65537 bytes.
  for (std::size_t headerLength : {std::size_t{65530}, std::size_t{65536}, std::size_t{131070}}) {
    const std::string header = std::string(headerLength - 5, 'h') + "?a?b?c";
    const std::string noise = test::randomBytes(70000, static_cast<std::uint32_t>(headerLength));
    const struct {
      const char* what;
      std::string content;
    } cases[] = {
        {"one separator", noise},
        {"a second one far behind", noise + separator + "x"},
        {"a second one right behind", separator + noise},
        {"the mark's tail right behind", separator.substr(4) + noise},
        {"nothing behind it", ""},
    };
    for (const auto& c : cases) {
      testing::writeSealedRecord(path, joinQuarantineRecord(header, c.content));
      expectHeaderReadAsRecord(path, std::string(c.what) + " after " + std::to_string(headerLength));
    }
  }
}

// Listing a crafted file holds at most this much of its header.
TEST(QuarantineRecord, TheListReadsHeadersUpToTheirLimit) {
  test::ScratchFolder folder;
  const std::string path = folder / "r.qzb";
  for (std::size_t length : {QuarantineHeaderLimit, QuarantineHeaderLimit + 1}) {
    // length-6 'h' plus six characters gives a header of exactly length bytes. One at
    // QuarantineHeaderLimit must read, and one byte more must be refused.
    const std::string header = std::string(length - 6, 'h') + "?a?b?c";
    testing::writeSealedRecord(path, joinQuarantineRecord(header, "content"));
    std::optional<SystemText> read = readQuarantineHeader(path);
    EXPECT_EQ(read.has_value(), length <= QuarantineHeaderLimit) << length;
    if (read) {
      EXPECT_EQ(*read, header);
    }
  }
  // A record of three times the limit that holds no separator must be refused too.
  testing::writeSealedRecord(path, std::string(3 * QuarantineHeaderLimit, 'h'));
  EXPECT_FALSE(readQuarantineHeader(path)) << "no separator at all";
}

}  // namespace
}  // namespace korvale::quarantine
