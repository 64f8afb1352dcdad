// The per-file verdict over the Cloud, Learn and Deep settings, with the real
// learning library taught synthetic "MZ" files and the real cloud-lookup
// library asking a service of the test on 127.0.0.1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/scan/evaluate_file.h"
#include "app/scan/scan_job.h"
#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "platform/text_encoding.h"
#include "tests/app/scan/scan_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace korvale::app {
namespace {

std::string gbk(const std::string& utf8) { return platform::utf8ToGbk(utf8).value(); }

std::string serviceReply(const std::string& level, const std::string& kind, const std::string& malware) {
  std::string soft = "<e_level>" + level + "</e_level>";
  if (!kind.empty()) soft += "<class><![CDATA[" + kind + "]]></class>";
  if (!malware.empty()) soft += "<malware><![CDATA[" + malware + "]]></malware>";
  return test::HttpServer::okReply(gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><ret><softs><soft>" + soft +
                                       "</soft></softs></ret>"));
}

const std::string kVirus = serviceReply("70", "木马", "Win32/Qvm.A/Backdoor.Kvo06.Kvo");
const std::string kSuspicious = serviceReply("0", "病毒文件", "x/WIN32.W2B.UI.a");
const std::string kSafe = serviceReply("30", "", "");

class VerdictTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::HttpServer;
    // Read by the library when it loads, at the first lookup.
    setenv("KORVALE_CLOUD_HOST", server->address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    test::openMainWindow();
    ASSERT_TRUE(test::ensureAScanJobRan(folder / "none"));
    超级列表框EX1->deleteAllRows();
    server->clearRequests();
  }

  // Evaluates one new file (of `content`, else a file of its own) with the settings boxes as given.
  std::string evaluate(const std::string& reply, bool cloud, bool learn, bool deep, const std::string& content = {}) {
    server->reply(reply);
    选择框EX1->setChecked(cloud);
    选择框EX2->setChecked(learn);
    选择框EX3->setChecked(deep);
    std::string path = folder / ("sample" + std::to_string(++files) + ".exe");
    test::writeFile(path, content.empty() ? "MZ sample " + std::to_string(files) : content);
    evaluateFile(path);
    return path;
  }

  // The row of the one file evaluated last: its cells after the path, or nothing.
  std::vector<std::string> lastRow(const std::string& path) {
    std::vector<std::vector<std::string>> rows = test::resultRows();
    if (rows.empty()) return {};
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.back()[0], path);
    return std::vector<std::string>(rows.back().begin() + 1, rows.back().end());
  }

  static test::HttpServer* server;
  test::ScratchFolder folder;
  int files = 0;
};

test::HttpServer* VerdictTableTest::server = nullptr;

TEST_F(VerdictTableTest, TheCloudDecidesWithLearningOff) {
  std::int64_t threats = currentScanJob()->threatsFound;
  std::string path = evaluate(kVirus, true, false, false);
  EXPECT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(test::resultRows(),
            (std::vector<std::vector<std::string>>{{path, "木马", "Backdoor.Kvo06.Kvo", "70 %", "未处理"}}));
  std::vector<std::string> lines = test::logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("  发现木马：" + path), std::string::npos) << lines[0];
  EXPECT_EQ(currentScanJob()->threatsFound, threats + 1);

  struct Case {
    const char* name;
    const std::string& reply;
    bool cloud, deep;
    std::vector<std::string> row;  // empty: no row
  } cases[] = {
      {"suspicious, Deep off: safe", kSuspicious, true, false, {}},
      {"suspicious, Deep on", kSuspicious, true, true, {"可疑文件", "WIN32.W2B.UI.a", "0 %", "未处理"}},
      {"safe", kSafe, true, true, {}},
      {"Cloud off: never asked", kVirus, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    超级列表框EX1->deleteAllRows();
    server->clearRequests();
    std::string judged = evaluate(c.reply, c.cloud, false, c.deep);
    EXPECT_EQ(server->requests().size(), c.cloud ? 1u : 0u);
    std::vector<std::vector<std::string>> rows = test::resultRows();
    if (c.row.empty()) {
      EXPECT_TRUE(rows.empty());
    } else {
      std::vector<std::string> row = {judged};
      row.insert(row.end(), c.row.begin(), c.row.end());
      EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{row}));
    }
  }
}

// Deep is read once the cloud has answered: unticked while the lookup runs, it
// makes a suspicious answer safe.
TEST_F(VerdictTableTest, DeepIsReadAfterTheCloudAnswers) {
  选择框EX1->setChecked(true);
  选择框EX2->setChecked(false);
  选择框EX3->setChecked(true);
  server->replyWith([](const std::string&) {
    选择框EX3->setChecked(false);
    return kSuspicious;
  });
  std::string path = folder / "during.exe";
  test::writeFile(path, "MZ during the lookup");
  evaluateFile(path);
  EXPECT_EQ(server->requests().size(), 1u);
  EXPECT_TRUE(test::resultRows().empty());
}

// A sample with a FeatureWindow in each of the twelve slots, and copies of it
// in which the windows of the first `changed` slots differ.
std::string sampleWithChangedSlots(std::uint32_t seed, int changed) {
  std::vector<int> slots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string bytes = test::spreadSample(slots, seed).sample.bytes();
  for (int slot = 1; slot <= changed; ++slot) {
    std::size_t probe = 13 + 2048 * test::Multiplier[slot - 1] + 5;
    char& byte = bytes[probe - 6];
    byte = byte == 'q' ? 'r' : 'q';
  }
  return bytes;
}

const std::vector<std::string> kMalware100 = {"病毒文件", "Malware.Orvund.Generic", "100 %", "未处理"};

TEST_F(VerdictTableTest, TheLearningScoreDecidesWhatTheCloudCallsSafe) {
  test::ScratchFolder taught;
  std::string learned = taught / "learned.exe";
  test::writeFile(learned, sampleWithChangedSlots(7, 0));
  ASSERT_GT(call学习引擎(learned, LearnMalicious, 0), 0);

  struct Case {
    const char* name;
    int changed;  // of 12 windows; the score is 100 × the unchanged ones / 12
    bool cloud, deep;
    std::vector<std::string> row;
  } cases[] = {
      {"all twelve, Cloud off", 0, false, false, kMalware100},
      {"all twelve, cloud safe", 0, true, false, kMalware100},
      {"ten: 83", 2, false, false, {"病毒文件", "Malware.Orvund.Generic", "83 %", "未处理"}},
      {"nine: 75", 3, false, false, {"可疑文件", "Suspicious.Orvund.Generic", "75 %", "未处理"}},
      {"eight: below the normal rule", 4, false, false, {}},
      {"eight, Deep: 66", 4, false, true, {"可疑文件", "Suspicious.Orvund.Generic", "66 %", "未处理"}},
      {"seven, Deep: 58", 5, false, true, {}},
      {"nothing learned", 12, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    超级列表框EX1->deleteAllRows();
    std::string path = evaluate(kSafe, c.cloud, true, c.deep, sampleWithChangedSlots(7, c.changed));
    EXPECT_EQ(lastRow(path), c.row);
  }
  // Learn off, the learned file is safe; with Cloud off too, a service that
  // calls it a virus is not asked either.
  const struct {
    const char* name;
    const std::string& reply;
    bool cloud;
  } learnOff[] = {{"Learn off, cloud safe", kSafe, true}, {"Cloud and Learn off, cloud virus", kVirus, false}};
  for (const auto& c : learnOff) {
    SCOPED_TRACE(c.name);
    超级列表框EX1->deleteAllRows();
    server->clearRequests();
    evaluate(c.reply, c.cloud, false, false, sampleWithChangedSlots(7, 0));
    EXPECT_TRUE(test::resultRows().empty());
    EXPECT_EQ(server->requests().size(), c.cloud ? 1u : 0u);
  }
}

// Cloud and Learn on: a cloud virus is listed as the cloud names it and taught
// to the learning library; a cloud suspicious file (Deep on) is not taught.
TEST_F(VerdictTableTest, ACloudVirusIsLearnedAsMalicious) {
  std::string virus = sampleWithChangedSlots(21, 0);
  std::int32_t features = call取特征数量();
  std::string path = evaluate(kVirus, true, true, false, virus);
  EXPECT_EQ(lastRow(path), (std::vector<std::string>{"木马", "Backdoor.Kvo06.Kvo", "70 %", "未处理"}));
  EXPECT_EQ(call取特征数量(), features + 1);  // twelve 14-byte windows, learned once
  超级列表框EX1->deleteAllRows();
  path = evaluate(kSafe, false, true, false, virus);  // the learning library knows it now
  EXPECT_EQ(lastRow(path), kMalware100);

  std::string suspicious = sampleWithChangedSlots(33, 0);
  超级列表框EX1->deleteAllRows();
  path = evaluate(kSuspicious, true, true, true, suspicious);
  EXPECT_EQ(lastRow(path), (std::vector<std::string>{"可疑文件", "WIN32.W2B.UI.a", "0 %", "未处理"}));
  超级列表框EX1->deleteAllRows();
  path = evaluate(kSafe, false, true, true, suspicious);
  EXPECT_TRUE(test::resultRows().empty());

  // Cloud on, Deep off: a cloud "suspicious" counts as safe and the score decides.
  超级列表框EX1->deleteAllRows();
  path = evaluate(kSuspicious, true, true, false, virus);
  EXPECT_EQ(lastRow(path), kMalware100);
}

// A job of three files, one of them a threat: its row, and the summary line counting both.
TEST_F(VerdictTableTest, AJobCountsItsThreats) {
  test::ScratchFolder scanned;
  test::ScratchFolder taught;
  test::writeFile(taught / "taught.exe", sampleWithChangedSlots(45, 0));
  ASSERT_GT(call学习引擎(taught / "taught.exe", LearnMalicious, 0), 0);
  test::writeFile(scanned / "threat.exe", sampleWithChangedSlots(45, 0));
  test::writeFile(scanned / "clean.exe", sampleWithChangedSlots(45, 12));
  test::writeFile(scanned / "readme.txt", "text");
  ASSERT_TRUE(test::scanWithLearningOnly(scanned.path()));
  EXPECT_EQ(lastRow(scanned / "threat.exe"), kMalware100);
  std::vector<std::string> lines = test::logLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("  查杀完毕, 共扫描文件：3, 发现威胁：1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("  发现病毒文件：" + scanned / "threat.exe"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("  开始查杀文件"), std::string::npos) << lines[2];
  EXPECT_EQ(标签EX6->caption(), "1");
}

}  // namespace
}  // namespace korvale::app
