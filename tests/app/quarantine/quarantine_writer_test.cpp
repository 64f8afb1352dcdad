/*
 * Exercises quarantineFile, which writes a source file into the quarantine folder as a sealed
 * record named by the content's MD5 and the current moment, removes the source and answers 1; in
 * every refusal shown it answers 0. Before each test the fixture empties the folder and fixes the
 * clock through setQuarantineClock, so record names are predictable. Afterwards it resets the
 * clock hook and removes the settings file, so a password set by one test never reaches another.
 * Records are checked by reading them back with readQuarantineRecord and splitting their headers.
 */
#include "app/quarantine/quarantine_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/compressed_block.h"
#include "app/quarantine/quarantine_record.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "platform/run_directory.h"
#include "tests/app/quarantine/quarantine_files.h"
#include "tests/support/files.h"
#include "tests/support/locked_file.h"

namespace korvale::quarantine {
namespace {

// "The quick brown fox jumps over the lazy dog" and its published MD5.
const std::string Fox = "The quick brown fox jumps over the lazy dog";
// The name stem of every record holding Fox, and the second field of its header.
const std::string FoxMd5 = "9e107d9d372bb6826bd81d3542a419d6";

// A global, because setQuarantineClock receives fixedClock, a plain function that cannot capture
// anything; fixClock sets the value before each use.
std::tm fixedMoment;
std::tm fixedClock() { return fixedMoment; }

void fixClock(int year, int month, int day, int hour, int minute, int second) {
  // Starts from a zeroed tm, so fields not set here, such as tm_wday and tm_isdst, are zero and do
  // not carry over from the previous moment.
  fixedMoment = std::tm{};
  // std::tm counts years from 1900 and months from 0, so the calendar values are shifted here.
  fixedMoment.tm_year = year - 1900;
  fixedMoment.tm_mon = month - 1;
  fixedMoment.tm_mday = day;
  fixedMoment.tm_hour = hour;
  fixedMoment.tm_min = minute;
  fixedMoment.tm_sec = second;
  setQuarantineClock(fixedClock);
}

class QuarantineWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::emptyQuarantineFolder();
    fixClock(2014, 8, 2, 9, 5, 3);
  }
  void TearDown() override {
    // Resets the hook that fixClock installed, so the fixed moment stops applying once the fixture
    // is done.
    setQuarantineClock(nullptr);
    // Removing the settings file drops any Password a test set, so the next test writes under the
    // default password.
    platform::removeFile(settingsFile());
  }
  static std::string settingsFile() { return platform::programFolder() + "/QZV_Config.ini"; }
  std::string quarantinePath(const std::string& name) const { return testing::quarantineFolder() + "/" + name; }

  // Writes a source file and quarantines it; the result of quarantineFile.
  int quarantine(const std::string& path, std::string_view content, const std::string& name = "Trojan.Fox") {
    test::writeFile(path, content);
    return quarantineFile(path, "病毒文件", name);
  }

  test::ScratchFolder sources;
};

TEST_F(QuarantineWriter, MovesTheFileIntoANamedRecordThatReadsBack) {
  const struct {
    int year, month, day, hour, minute, second;
    const char* nameEnd;
    const char* timeText;
  } cases[] = {
      {2014, 8, 2, 9, 5, 3, "_201482953.qzb", "2014年8月2日9时5分3秒"},
      {2015, 1, 1, 0, 0, 0, "_201511000.qzb", "2015年1月1日"},
      {2014, 12, 25, 10, 5, 0, "_201412251050.qzb", "2014年12月25日10时5分"},
      {2014, 11, 30, 23, 59, 59, "_20141130235959.qzb", "2014年11月30日23时59分59秒"},
  };
  for (const auto& c : cases) {
    testing::emptyQuarantineFolder();
    fixClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    const std::string source = sources / "fox.exe";
    ASSERT_EQ(quarantine(source, Fox), 1) << c.nameEnd;
    EXPECT_FALSE(platform::pathExists(source)) << "the source is gone";

    // The name is the MD5, then year, month, day, hour, minute and second run together without
    // padding, with zero fields kept as single digits. In these cases the header's time text
    // instead drops trailing zero parts: it ends at 分 when the second is 0, and at 日 when hour,
    // minute and second are all 0.
    const std::string name = FoxMd5 + c.nameEnd;
    ASSERT_EQ(testing::quarantineNames(), std::vector<std::string>{name});
    std::optional<QuarantineRecord> record = readQuarantineRecord(quarantinePath(name));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->content, Fox);
    // The header fields are source path, MD5, size in bytes (43 for Fox), time text, threat type
    // and threat name.
    EXPECT_EQ(splitQuarantineHeader(record->header),
              (std::vector<std::string>{source, FoxMd5, "43", c.timeText, "病毒文件", "Trojan.Fox"}));
  }
}

TEST_F(QuarantineWriter, LargeBinaryContentRoundTrips) {
  // 1 MiB of random bytes followed by 1 MiB of one letter, so content that compresses poorly and
  // content that compresses well must both come back byte for byte.
  const std::string content = test::randomBytes(1 << 20, 7) + std::string(1 << 20, 'A');
  ASSERT_EQ(quarantine(sources / "big.bin", content), 1);
  ASSERT_EQ(testing::quarantineNames().size(), 1u);
  std::optional<QuarantineRecord> record = readQuarantineRecord(quarantinePath(testing::quarantineNames()[0]));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->content, content);
}

TEST_F(QuarantineWriter, NothingReadableMeansNothingWritten) {
  const std::string empty = sources / "empty";
  test::writeFile(empty, "");
  const std::string fifo = sources / "fifo";
  // Opening a FIFO for reading with no writer blocks, so this test finishes only if quarantineFile
  // does not block on it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // An empty file, a FIFO, a folder, a missing path and a device each give 0 and write nothing,
  // and the empty file and the FIFO must stay in place.
  for (const std::string& path : {empty, fifo, sources.path(), sources / "missing", std::string("/dev/null")})
    EXPECT_EQ(quarantineFile(path, "病毒文件", "X"), 0) << path;
  EXPECT_TRUE(testing::quarantineNames().empty());
  EXPECT_TRUE(platform::pathExists(empty));
  EXPECT_TRUE(platform::pathExists(fifo));
}

TEST_F(QuarantineWriter, ALinkIsNotTakenForTheFileItNames) {
  // Deleting the link would report the threat gone while the file it names stays.
  const std::string target = sources / "fox.exe", link = sources / "fox-link.exe";
  test::writeFile(target, Fox);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Refused outright: the link stays a link and the target keeps its content.
  EXPECT_EQ(quarantineFile(link, "病毒文件", "Trojan.Fox"), 0);
  EXPECT_TRUE(testing::quarantineNames().empty());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::readFile(target), Fox);
}

TEST_F(QuarantineWriter, IdenticalContentWithinOneSecondKeepsEveryQuarantineFile) {
  const std::string first = sources / "one.exe", second = sources / "two.exe", third = sources / "three.exe";
  ASSERT_EQ(quarantine(first, Fox), 1);
  ASSERT_EQ(quarantine(second, Fox), 1);
  ASSERT_EQ(quarantine(third, Fox), 1);
  const std::string stem = FoxMd5 + "_201482953";
  // With the same content in the same second, the second record gets _2 and the third _3 before
  // .qzb, and each header still names its own source.
  EXPECT_EQ(testing::quarantineNames(),
            (std::vector<std::string>{stem + ".qzb", stem + "_2.qzb", stem + "_3.qzb"}));
  const std::pair<std::string, std::string> expected[] = {
      {stem + ".qzb", first}, {stem + "_2.qzb", second}, {stem + "_3.qzb", third}};
  for (const auto& [name, path] : expected) {
    std::optional<QuarantineRecord> record = readQuarantineRecord(quarantinePath(name));
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(splitQuarantineHeader(record->header)[0], path);
  }
}

TEST_F(QuarantineWriter, ConcurrentWritersOfIdenticalContentNeverShareAName) {
  constexpr int Writers = 8;
  std::vector<std::string> paths;
  for (int i = 0; i < Writers; ++i) {
    paths.push_back(sources / ("same" + std::to_string(i) + ".exe"));
    test::writeFile(paths.back(), Fox);
  }
  std::vector<int> results(Writers, -1);
  {
    // The jthreads join when this block ends, so every result is set before it is checked.
    std::vector<std::jthread> threads;
    for (int i = 0; i < Writers; ++i)
      threads.emplace_back([&, i] { results[i] = quarantineFile(paths[i], "病毒文件", "Trojan.Fox"); });
  }
  // All eight calls succeed. Since the eight names are distinct and the recorded paths match the
  // sources one to one, no record overwrote another.
  EXPECT_EQ(results, std::vector<int>(Writers, 1));
  std::vector<std::string> names = testing::quarantineNames();
  ASSERT_EQ(names.size(), std::size_t{Writers});
  std::vector<std::string> recordedPaths;
  for (const std::string& name : names) {
    std::optional<QuarantineRecord> record = readQuarantineRecord(quarantinePath(name));
    ASSERT_TRUE(record) << name;
    recordedPaths.push_back(splitQuarantineHeader(record->header)[0]);
  }
  std::sort(recordedPaths.begin(), recordedPaths.end());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(recordedPaths, paths);
}

TEST_F(QuarantineWriter, NoQuarantineFolderLeavesTheFile) {
  const std::string folder = testing::quarantineFolder();
  // With the folder moved away, quarantineFile must answer 0 and leave the source as it was. The
  // folder is put back before the names are listed.
  std::filesystem::rename(folder, folder + ".away");
  const std::string source = sources / "fox.exe";
  EXPECT_EQ(quarantine(source, Fox), 0);
  EXPECT_EQ(test::readFile(source), Fox);
  std::filesystem::rename(folder + ".away", folder);
  EXPECT_TRUE(testing::quarantineNames().empty());
}

TEST_F(QuarantineWriter, AFileThatCannotBeDeletedKeepsBothCopies) {
  const std::string source = sources / "locked.exe";
  test::writeFile(source, Fox);
  test::LockedFile lock(source);
  // Some file systems cannot make a file undeletable, and there the case is skipped rather than
  // failed.
  if (!lock.locked()) GTEST_SKIP() << "this file system allows no undeletable file here";
  // Answers 0 because the source could not be removed, yet the record stays in the folder and
  // reads back whole.
  EXPECT_EQ(quarantineFile(source, "病毒文件", "Trojan.Fox"), 0);
  EXPECT_EQ(test::readFile(source), Fox);
  ASSERT_EQ(testing::quarantineNames(), std::vector<std::string>{FoxMd5 + "_201482953.qzb"});
  std::optional<QuarantineRecord> record = readQuarantineRecord(quarantinePath(FoxMd5 + "_201482953.qzb"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->content, Fox);
}

TEST_F(QuarantineWriter, RecordsThatCouldNotBeListedAgainAreRefusedAndTheFileStays) {
  const std::string separator(QuarantineSeparator);
  const struct {
    const char* what;
    std::string content, threatName, fileName;
  } cases[] = {
      {"separator inside the content", "ab" + separator + "cd", "Trojan.X", "refused.exe"},
      {"separator at the content's end", "ab" + separator, "Trojan.X", "refused.exe"},
      // The path must come back exactly as it was.
      {"? in the path", "content", "Trojan.X", "why?.exe"},
      {"a header beyond what the list reads", "content", std::string(QuarantineHeaderLimit, 'x'), "refused.exe"},
  };
  for (const auto& c : cases) {
    const std::string source = sources / c.fileName;
    // None of these records could be read back as written. A separator inside or at the end of the
    // content breaks the exactly-once rule, a '?' in the path splits the path field, and a threat
    // name of QuarantineHeaderLimit characters pushes the header past what readQuarantineHeader
    // accepts. Each one is refused and its source is left untouched.
    EXPECT_EQ(quarantine(source, c.content, c.threatName), 0) << c.what;
    EXPECT_EQ(test::readFile(source), c.content) << c.what;
  }
  EXPECT_TRUE(testing::quarantineNames().empty());
}

// The cloud supplies the threat's type and name: a "?" in them, or an empty
// name, must not keep the threat out of the quarantine.
TEST_F(QuarantineWriter, ThreatTextsWithAQuestionMarkOrAnEmptyNameAreWrittenSoTheyListAgain) {
  const struct {
    const char* type;
    const char* name;
    const char* typeField;
    const char* nameField;
  } cases[] = {
      {"病毒文件", "Trojan?X", "病毒文件", "Trojan？X"},
      {"木马?", "?A??", "木马？", "？A？？"},
      {"可疑文件", "", "可疑文件", "可疑文件"},
      {"?", "", "？", "？"},
  };
  int second = 0;
  for (const auto& c : cases) {
    testing::emptyQuarantineFolder();
    fixClock(2014, 8, 2, 9, 5, ++second);
    const std::string source = sources / "cloud.exe";
    test::writeFile(source, Fox);
    // A '?' in the type or name is written as the full-width '？', and an empty name takes the
    // type's text, so the header still splits into QuarantineHeaderFieldCount fields.
    ASSERT_EQ(quarantineFile(source, c.type, c.name), 1) << c.type << " " << c.name;
    EXPECT_FALSE(platform::pathExists(source));
    ASSERT_EQ(testing::quarantineNames().size(), 1u);
    std::optional<SystemText> header = readQuarantineHeader(quarantinePath(testing::quarantineNames()[0]));
    ASSERT_TRUE(header);
    std::vector<std::string> fields = splitQuarantineHeader(*header);
    ASSERT_EQ(fields.size(), QuarantineHeaderFieldCount) << *header;
    EXPECT_EQ(fields[4], c.typeField);
    EXPECT_EQ(fields[5], c.nameField);
  }
}

TEST_F(QuarantineWriter, PasswordComesFromTheSettingsFileWithTheBuiltInTextAsDefault) {
  ASSERT_EQ(quarantine(sources / "a.exe", Fox), 1);
  const std::string defaultFile = quarantinePath(FoxMd5 + "_201482953.qzb");
  // With no setting, the record deciphers under testing::DefaultPassword and unpacks to a
  // non-empty block.
  EXPECT_FALSE(unpackCompressedBlock(decipherBlock(test::readFile(defaultFile), testing::DefaultPassword)).empty());

  ASSERT_TRUE(platform::writeProfileString(settingsFile(), "Quarantine", "Password", "another secret"));
  // readQuarantineRecord takes the password from the settings file at each call, so once a
  // password is set, the record sealed under the default no longer reads.
  EXPECT_FALSE(readQuarantineRecord(defaultFile)) << "read under the setting's password";
  // One second later, so the second record gets a name of its own.
  fixClock(2014, 8, 2, 9, 5, 4);
  ASSERT_EQ(quarantine(sources / "b.exe", Fox), 1);
  const std::string otherFile = quarantinePath(FoxMd5 + "_201482954.qzb");
  EXPECT_TRUE(readQuarantineRecord(otherFile));
  EXPECT_FALSE(unpackCompressedBlock(decipherBlock(test::readFile(otherFile), "another secret")).empty());

  // With the setting gone, reads fall back to the default: the first record reads again and the
  // second no longer does.
  platform::removeFile(settingsFile());
  EXPECT_TRUE(readQuarantineRecord(defaultFile));
  EXPECT_FALSE(readQuarantineRecord(otherFile));
}

}  // namespace
}  // namespace korvale::quarantine
