/*
 * Checks what start-up leaves in the program's window, which the test main starts once before any
 * test runs. It covers the engine libraries written into the run folder and the folders made
 * there, the log box order, list columns, result menu, version texts, idle flags and locks, the
 * two exports the engines look up by name, and where each control sits. Tests under the Started
 * fixture fail at once when start-up failed; the MainWindow tests do not check that. Log lines are
 * split on CR LF and matched against a date-stamped pattern, so the time they were written does
 * not matter.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/shell/engine_images.h"
#include "app/core/log_box.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/core/wait_pumping.h"
#include "platform/dynamic_library.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/files.h"

namespace korvale {
namespace {

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }

struct Started : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(test::programStarted()) << "start-up failed: the program must carry all three engine libraries";
  }
};

// Each library written must equal both the built file and the image the program carries.
TEST_F(Started, WritesTheCarriedLibrariesUnchangedAndMakesItsFolders) {
  for (const char* name : {"Pellix.dll", "Orvund.dll", "Quilmer.dll"}) {
    std::string built = test::builtEngine(name);
    ASSERT_FALSE(built.empty()) << name;
    std::string written = test::readFile(inRun(name));
    EXPECT_EQ(written, test::readFile(built)) << name;
    EXPECT_EQ(written, std::string(engineImage(name))) << name;
  }
  EXPECT_TRUE(platform::isDirectory(inRun("QZVirBin")));
  EXPECT_TRUE(platform::isDirectory(inRun("Def")));
  // 32 characters is the length of an MD5 in hex; it must also differ from the digest of empty
  // data.
  EXPECT_EQ(ownMd5.size(), 32u);
  EXPECT_NE(ownMd5, EmptyDataMd5);
}

// Splits the log box into its lines.
std::vector<std::string> logLines() {
  std::string text = 编辑框EX2->caption();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "\r\nx\r\n" this gives "", "x" and a final "", since the piece after the last CR LF is
  // always kept.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

bool isLogLine(const std::string& line, const std::string& event) {
  // Hours, minutes and seconds are nested optionals, so each appears only after the one before;
  // two spaces then separate the stamp from the event, captured as group 4.
  static const std::regex timed(R"(\d+年\d+月\d+日(\d+时(\d+分(\d+秒)?)?)?  (.*))");
  std::smatch match;
  return std::regex_match(line, match, timed) && match[4] == event;
}

TEST_F(Started, LogBoxHoldsAnEmptyLineThenTheNewestLinesThenTheStartupLine) {
  std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 3u);
  // The box starts with an empty line and ends with one, the startup line just above the last.
  EXPECT_EQ(lines.front(), "");
  EXPECT_TRUE(isLogLine(lines[lines.size() - 2], "欢迎使用 korvale 杀毒")) << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "");
  std::size_t before = lines.size();
  // Newest lines go straight after the leading empty line, so the second line written ends up
  // first.
  writeLogLine("开始查杀文件");
  writeLogLine("发现病毒文件：/a");
  lines = logLines();
  ASSERT_EQ(lines.size(), before + 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(isLogLine(lines[1], "发现病毒文件：/a")) << lines[1];
  EXPECT_TRUE(isLogLine(lines[2], "开始查杀文件")) << lines[2];
  EXPECT_TRUE(isLogLine(lines[lines.size() - 2], "欢迎使用 korvale 杀毒"));
}

TEST_F(Started, SetsUpTheListsTheMenuAndTheTexts) {
  const std::vector<std::string> results = {"文件路径", "威胁类型", "威胁名称", "风险程度", "处理结果"};
  const std::vector<std::string> quarantine = {"文件路径", "威胁类型", "威胁名称", "MD5", "处理时间", "文件大小"};
  const std::pair<ui::ListView*, const std::vector<std::string>*> lists[] = {{超级列表框EX1, &results},
                                                                              {超级列表框EX2, &quarantine}};
  for (const auto& [list, titles] : lists) {
    ASSERT_EQ(list->columnCount(), static_cast<int>(titles->size()));
    // Column and menu indices count from 1.
    for (int i = 1; i <= list->columnCount(); ++i) EXPECT_EQ(list->columnTitle(i), (*titles)[i - 1]);
  }
  ASSERT_EQ(resultMenu->itemCount(), 4);
  const char* items[] = {"解决误报", "隔离", "删除", "忽略"};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(resultMenu->itemText(i), items[i - 1]);
  EXPECT_EQ(标签EX15->caption(), "当前版本：5.6  更新日期：2014/08/22");
  EXPECT_EQ(标签EX13->caption(), "感谢使用本软件\r\n\r\nkorvale 杀毒  5.6  更新日期：2014/08/22");
  // At rest: no slide running, the quarantine list idle, no update thread, and all three locks
  // made.
  EXPECT_EQ(slideIdle, 1);
  EXPECT_EQ(quarantineListIdle.load(), 1);
  EXPECT_EQ(updateThread.load(), 0u);
  EXPECT_TRUE(countersLock && queueLock && learnLock);
}

// Both exports that the engines bind by name, found as the program's own functions.
TEST(MainWindow, ProgramExportsTheMessageDispatchAndTheEndQueryForTheEngines) {
  // programSymbol looks the names up in the program itself, where the engines bind them.
  EXPECT_EQ(platform::programSymbol("dispatchPendingWindowMessages"),
            reinterpret_cast<void*>(&dispatchPendingWindowMessages));
  void* asksToEnd = platform::programSymbol("hostAsksCallToEnd");
  ASSERT_EQ(asksToEnd, reinterpret_cast<void*>(&hostAsksCallToEnd));
  EXPECT_EQ(reinterpret_cast<int (*)()>(asksToEnd)(), 0);  // no call is asked to end while the window is open
}

TEST(MainWindow, PlacesEveryControlAsTheWindowDefinesIt) {
  EXPECT_EQ(窗口EX1->caption(), "korvale 杀毒");
  EXPECT_EQ(窗口EX1->width(), 892);
  EXPECT_EQ(窗口EX1->height(), 550);
  const struct {
    ui::Control* control;
    int x, y, w, h;
    const char* caption;
  } places[] = {
      {编辑框EX2, 40, 72, 816, 80, nullptr},
      {超级按钮EX1, 40, 176, 120, 40, "查杀病毒"},
      {超级按钮EX5, 40, 464, 120, 40, "检查更新"},
      {标签1, 792, 528, 40, 16, ""},
      {标签EX2, 88, 40, 576, 16, "暂无"},
      {标签EX10, 584, 64, 80, 16, "0 个/秒"},
      {树形列表框EX1, 16, 96, 224, 136, nullptr},
      {超级按钮EX11, 164, 260, 75, 40, "系统"},
      {按钮EX4, 128, 304, 112, 24, "刷新列表"},
      {超级列表框EX1, 248, 96, 344, 232, nullptr},
      {按钮EX1, 600, 208, 64, 48, "处理病毒"},
      {超级按钮EX12, 533, 40, 120, 48, "黑文件学习"},
      {超级按钮EX13, 32, 112, 120, 48, "白文件学习"},
      {标签EX19, 40, 280, 616, 16, "学习文件："},
      {选择框EX3, 32, 128, 128, 24, "使用启发式扫描"},
      {按钮EX13, 568, 272, 72, 40, "保存配置"},
      {进度条EX1, 32, 56, 88, 256, nullptr},
      {编辑框EX1, 136, 136, 512, 176, "更新内容：\r\n"},
      {超级列表框EX2, 32, 56, 624, 240, nullptr},
      {按钮EX11, 552, 304, 48, 32, "刷新"},
      {按钮EX9, 608, 304, 48, 32, "返回"},
  };
  for (const auto& p : places) {
    EXPECT_EQ(p.control->left(), p.x) << p.caption;
    EXPECT_EQ(p.control->top(), p.y) << p.caption;
    EXPECT_EQ(p.control->width(), p.w) << p.caption;
    EXPECT_EQ(p.control->height(), p.h) << p.caption;
    // A null caption means only the place is compared.
    if (p.caption) {
      EXPECT_EQ(p.control->caption(), p.caption);
    }
  }
  EXPECT_FALSE(标签1->visible());
  EXPECT_FALSE(标签EX19->visible());
  // Titles follow the Page order of pageBoxes, every page the same size.
  const char* pageTitles[] = {"查杀病毒", "安全工具", "参数配置", "关于软件", "检查更新", "病毒隔离区"};
  for (int i = 0; i < PageCount; ++i) {
    EXPECT_EQ(pageBoxes[i]->caption(), pageTitles[i]);
    EXPECT_EQ(pageBoxes[i]->width(), 680);
    EXPECT_EQ(pageBoxes[i]->height(), 344);
  }
}

}  // namespace
}  // namespace korvale
