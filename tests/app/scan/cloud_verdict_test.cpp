// The per-file verdict with the real cloud-lookup library asking a service of
// the test on 127.0.0.1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/scan/evaluate_file.h"
#include "app/scan/scan_job.h"
#include "app/shell/main_window.h"
#include "app/shell/program_state.h"
#include "platform/text_encoding.h"
#include "tests/app/scan/scan_window.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace korvale::app {
namespace {

// Tests the per-file verdict that evaluateFile reaches by asking a local HTTP server, checking the
// number of lookups, the rows in 超级列表框EX1, the first log line and the job's threat count.
// SetUpTestSuite starts one server for the whole suite and sets KORVALE_CLOUD_HOST to its address
// before any lookup can read it. SetUp opens the window and, the first time, runs a scan job over
// a missing folder so currentScanJob() exists for the counters; it then clears the rows and the
// recorded requests. evaluate sets the server's reply and the three boxes, writes a new file and
// judges it.
std::string gbk(const std::string& utf8) { return platform::utf8ToGbk(utf8).value(); }

// e_level is always present; class and malware are added only when non-empty, each inside CDATA.
// The whole document is converted to GBK, matching its XML declaration, before it becomes an OK
// reply.
std::string serviceReply(const std::string& level, const std::string& kind, const std::string& malware) {
  std::string soft = "<e_level>" + level + "</e_level>";
  if (!kind.empty()) soft += "<class><![CDATA[" + kind + "]]></class>";
  if (!malware.empty()) soft += "<malware><![CDATA[" + malware + "]]></malware>";
  return test::HttpServer::okReply(gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><ret><softs><soft>" + soft +
                                       "</soft></softs></ret>"));
}

// The rows show only the part of the malware name after its last slash, with " %" added to the
// level: "Win32/Qvm.A/Backdoor.Kvo06.Kvo" at level 70 shows as "Backdoor.Kvo06.Kvo" and "70 %".
const std::string kVirus = serviceReply("70", "木马", "Win32/Qvm.A/Backdoor.Kvo06.Kvo");
const std::string kSuspicious = serviceReply("0", "病毒文件", "x/WIN32.W2B.UI.a");
const std::string kSafe = serviceReply("30", "", "");

class CloudVerdictTest : public ::testing::Test {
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
    // The job is kept for every later test, so threatsFound may already be above zero and is read
    // as a baseline.
    if (!currentScanJob()) {
      ScanRoots = {folder / "none"};
      startScanJob();
      ASSERT_TRUE(test::waitForJobEnd());
    }
    超级列表框EX1->deleteAllRows();
    server->clearRequests();
  }

  // Evaluates one new file with the settings boxes as given.
  std::string evaluate(const std::string& reply, bool cloud, bool learn, bool deep) {
    server->reply(reply);
    选择框EX1->setChecked(cloud);
    选择框EX2->setChecked(learn);
    选择框EX3->setChecked(deep);
    // The ++files counter gives each call a new path and new content, e.g. sample1.exe holding "MZ
    // sample 1", then sample2.exe.
    std::string path = folder / ("sample" + std::to_string(++files) + ".exe");
    test::writeFile(path, "MZ sample " + std::to_string(files));
    evaluateFile(path);
    return path;
  }

  // Owned by the suite and deleted in TearDownTestSuite; its recorded requests carry over between
  // tests unless SetUp clears them.
  static test::HttpServer* server;
  test::ScratchFolder folder;
  int files = 0;
};

test::HttpServer* CloudVerdictTest::server = nullptr;

TEST_F(CloudVerdictTest, TheCloudDecidesWithLearningOff) {
  std::int64_t threats = currentScanJob()->threatsFound;
  std::string path = evaluate(kVirus, true, false, false);
  EXPECT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(test::resultRows(),
            (std::vector<std::vector<std::string>>{{path, "木马", "Backdoor.Kvo06.Kvo", "70 %", "未处理"}}));
  std::vector<std::string> lines = test::logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("  发现木马：" + path), std::string::npos) << lines[0];
  EXPECT_EQ(currentScanJob()->threatsFound, threats + 1);

  // The reply is held by reference to one of the constants above, which live for the whole
  // program.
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
    // Cleared on each pass, so each case sees only its own row and its own lookup.
    超级列表框EX1->deleteAllRows();
    server->clearRequests();
    std::string judged = evaluate(c.reply, c.cloud, false, c.deep);
    // With the cloud box on, exactly one lookup per file; with it off, none, even when the reply
    // would name a virus.
    EXPECT_EQ(server->requests().size(), c.cloud ? 1u : 0u);
    std::vector<std::vector<std::string>> rows = test::resultRows();
    if (c.row.empty()) {
      EXPECT_TRUE(rows.empty());
    } else {
      // The expected row starts with the judged file's path, followed by the case's columns.
      std::vector<std::string> row = {judged};
      row.insert(row.end(), c.row.begin(), c.row.end());
      EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{row}));
    }
  }
}

}  // namespace
}  // namespace korvale::app
