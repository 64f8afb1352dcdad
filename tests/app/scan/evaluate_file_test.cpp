/*
 * Tests which files evaluateFile judges and which it only counts, plus the verdict string helpers.
 * The fixture opens the main window and makes sure a scan job has run, so currentScanJob() exists
 * and its counters can be read before and after each call. Each case writes a file, resets the
 * shared currentFile to a marker, calls evaluateFile, then checks that both counters grew by one
 * and that currentFile changed only for judged files.
 */
#include "app/scan/evaluate_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/scan/scan_job.h"
#include "app/scan/verdict.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/app/scan/scan_window.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

// Copies currentFile out under its lock, so a check never reads it while it is being written.
std::string currentFileNow() {
  std::lock_guard lock(currentFileLock);
  return currentFile;
}

class EvaluateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::openMainWindow();
    // The scan of folder/none only gives the test a job whose counters evaluateFile can advance.
    ASSERT_TRUE(test::ensureAScanJobRan(folder / "none"));
  }
  test::ScratchFolder folder;
};

// Which files reach a verdict (and become the current file) and which are only counted.
TEST_F(EvaluateFileTest, ArchivesOwnFileAndEmptyFilesAreOnlyCounted) {
  // With both engine boxes unchecked, no case is expected to add a result row, as the check after
  // the loop confirms.
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(false);
  std::optional<std::string> own = platform::readWholeFile(platform::programFile());
  ASSERT_TRUE(own);
  mkdir((folder / "deep").c_str(), 0755);
  struct Case {
    std::string name;
    std::string content;
    bool judged;
  } cases[] = {
      {"a.rar", "Rar!\x1a\x07", false}, {"b.zip", "PK\x03\x04", false}, {"c.7z", "7z\xbc\xaf", false},
      {"d", "Rar", true},               {"e", "", false},               {"copy-of-me", *own, false},
      {".hidden.exe", "MZ\x90", true},  {"deep/f", "PK", false},        {"g", "P", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder / c.name;
    test::writeFile(path, c.content);
    {
      std::lock_guard lock(currentFileLock);
      // A file that is only counted leaves this marker in place; a judged one replaces it with its
      // path.
      currentFile = "before";
    }
    std::int64_t scanned = currentScanJob()->scanned;
    std::int32_t batch = currentScanJob()->handledInBatch;
    evaluateFile(path);
    EXPECT_EQ(currentScanJob()->scanned, scanned + 1);
    EXPECT_EQ(currentScanJob()->handledInBatch, batch + 1);
    // "d" holds only the first three bytes of a.rar's content and is judged, while a.rar itself is
    // only counted.
    EXPECT_EQ(currentFileNow(), c.judged ? path : "before");
  }
  // An unreadable path is counted like an empty file.
  std::int64_t scanned = currentScanJob()->scanned;
  // "gone" is never written, yet it still advances scanned by one.
  evaluateFile(folder / "gone");
  EXPECT_EQ(currentScanJob()->scanned, scanned + 1);
  EXPECT_EQ(超级列表框EX1->rowCount(), 0);
}

TEST(Verdict, ScoresMapToVerdicts) {
  // Scores of 80 and up are malware and 60 to 79 suspicious; anything lower is safe and reported
  // with score 0.
  EXPECT_EQ(verdictFromScore(80), "Malware.Orvund.Generic|病毒文件|80");
  EXPECT_EQ(verdictFromScore(100), "Malware.Orvund.Generic|病毒文件|100");
  EXPECT_EQ(verdictFromScore(79), "Suspicious.Orvund.Generic|可疑文件|79");
  EXPECT_EQ(verdictFromScore(60), "Suspicious.Orvund.Generic|可疑文件|60");
  EXPECT_EQ(verdictFromScore(59), "|安全文件|0");
  EXPECT_EQ(verdictFromScore(-1), "|安全文件|0");
  EXPECT_EQ(classifyVerdict("x|Trojan|5"), VerdictClass::Virus);
  EXPECT_EQ(classifyVerdict("x|可疑文件|5"), VerdictClass::Suspicious);
  EXPECT_EQ(classifyVerdict("|安全文件|9"), VerdictClass::Safe);
  EXPECT_EQ(splitVerdict("a||b|c"), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(riskCell("85"), "85 %");
  EXPECT_EQ(riskCell("high"), "0 %");
  EXPECT_EQ(riskCell("-3"), "-3 %");
  // riskCell clamps a number too large for int32 to 2147483647, and gives 0 for text that is not a
  // number.
  EXPECT_EQ(riskCell("99999999999"), "2147483647 %");
}

}  // namespace
}  // namespace korvale::app
