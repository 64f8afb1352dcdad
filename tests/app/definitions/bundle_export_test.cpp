#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/core/main_window.h"
#include "app/definitions/definition_bundle.h"
#include "common/time_text.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;
using test::defFolder;
using test::desktop;

std::vector<std::string> desktopFiles() {
  std::vector<std::string> names;
  for (const auto& entry : platform::listFolder(desktop())) names.push_back(entry.name);
  return names;
}

struct BundleExport : ::testing::Test {
  void SetUp() override {
    test::removeTree(desktop());
    platform::ensureDirectory(desktop());
    test::emptyDefinitions();
    answers::clearPrompts();
  }
  // Presses "病毒库导出" and answers the one box it shows.
  answers::Prompt exportAndAnswer() {
    test::click(超级按钮EX7);
    auto asked = answers::prompts();
    EXPECT_EQ(asked.size(), 1u);
    return asked.empty() ? answers::Prompt{} : asked.back();
  }
};

TEST(BundleFileName, HasNoLeadingZeros) {
  const struct {
    int year, month, day, hour, minute, second;
    const char* name;
  } cases[] = {
      {2015, 1, 1, 0, 0, 0, "导出_201511000.dcef"},
      {2014, 8, 22, 9, 5, 7, "导出_2014822957.dcef"},
      {2024, 12, 31, 23, 59, 58, "导出_20241231235958.dcef"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(bundleFileName(t), c.name);
  }
}

// Orvund1.def of 28 bytes and an empty WhiteLrn1.def: 116 bytes, the file
// listed last first. Other files and folders of Def stay out.
TEST_F(BundleExport, PacksEveryDefinitionFileInReverseListingOrderOntoTheDesktop) {
  const std::string stored = test::randomBytes(28, 7);
  test::writeFile(defFolder() + "/Orvund1.def", stored);
  test::writeFile(defFolder() + "/WhiteLrn1.def", "");
  test::writeFile(defFolder() + "/Readme.txt", "not a definition");
  platform::ensureDirectory(defFolder() + "/folder.def");
  std::string expected;
  auto listing = platform::listFolder(defFolder());
  for (auto entry = listing.rbegin(); entry != listing.rend(); ++entry) {
    if (entry->name == "Orvund1.def") expected += "Orvund1.def" + std::string(SmallSeparator) + stored + std::string(BigSeparator);
    if (entry->name == "WhiteLrn1.def") expected += "WhiteLrn1.def" + std::string(SmallSeparator) + std::string(BigSeparator);
  }

  std::string earliest = bundleFileName(localNow());
  answers::Prompt box = exportAndAnswer();
  std::string latest = bundleFileName(localNow());

  EXPECT_EQ(box.text, "病毒库导出成功, 文件存放于桌面");
  EXPECT_EQ(box.style, 64);
  EXPECT_EQ(box.title, "病毒库导出");
  std::vector<std::string> written = desktopFiles();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0] == earliest || written[0] == latest) << written[0];
  std::string bundle = test::readFile(desktop() + "/" + written[0]);
  EXPECT_EQ(bundle.size(), 116u);
  EXPECT_EQ(bundle, expected);
}

TEST_F(BundleExport, AnEmptyDefinitionFolderWritesNothing) {
  test::writeFile(defFolder() + "/Readme.txt", "not a definition");
  answers::Prompt box = exportAndAnswer();
  EXPECT_EQ(box.text, "当前病毒库为空");
  EXPECT_EQ(box.style, 16);
  EXPECT_EQ(box.title, "病毒库导出");
  EXPECT_TRUE(desktopFiles().empty());
}

// Without a desktop folder, or when none can be told, the bundle goes nowhere else either.
TEST_F(BundleExport, WithoutADesktopFolderItFails) {
  test::writeFile(defFolder() + "/Orvund1.def", "x");
  const std::string home = test::inRun("home");
  const struct {
    const char* what;
    bool homeSet;
  } cases[] = {{"desktop folder removed", true}, {"no home folder to tell it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::removeTree(desktop());
    answers::clearPrompts();
    if (!c.homeSet) unsetenv("HOME");
    auto entriesOf = [](const std::string& folder) { return platform::listFolder(folder).size(); };
    std::size_t before[] = {entriesOf(home), entriesOf(test::inRun(""))};

    answers::Prompt box = exportAndAnswer();

    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(box.text, "病毒库导出失败");
    EXPECT_EQ(box.style, 16);
    EXPECT_EQ(box.title, "病毒库导出");
    EXPECT_FALSE(platform::pathExists(desktop()));
    std::size_t after[] = {entriesOf(home), entriesOf(test::inRun(""))};
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    for (const auto& entry : platform::listFolder("/")) EXPECT_NE(entry.name.rfind("导出_", 0), 0u) << entry.name;
  }
}

// A store file that the user may not read fails the export, and no bundle is
// written: one that carried it as empty would empty that store wherever it is
// imported over the definitions. The export runs as an ordinary user who may
// write on the desktop and read the other file; the store file is root's (for
// a test run by that user, one without the right to read it).
TEST_F(BundleExport, AStoreFileThatCannotBeReadFailsTheExportAndWritesNoBundle) {
  const std::string locked = defFolder() + "/Orvund1.def", readable = defFolder() + "/Orvund2.def";
  test::writeFile(locked, test::randomBytes(3000, 11));
  test::writeFile(readable, test::randomBytes(40, 12));
  for (const std::string& handed : {defFolder(), readable, desktop()}) test::handToOrdinaryUser(handed);
  ASSERT_EQ(chmod(locked.c_str(), 0200), 0);
  const int outcome = test::asOrdinaryUser([] {
    test::click(超级按钮EX7);
    const auto asked = answers::prompts();
    if (asked.size() != 1) return 2;
    return asked[0].text == "病毒库导出失败" && asked[0].style == 16 && asked[0].title == "病毒库导出" ? 0 : 1;
  });
  ASSERT_EQ(chmod(locked.c_str(), 0600), 0);  // readable again, also for an ordinary user
  EXPECT_EQ(outcome, 0) << (outcome == 1 ? "the export did not fail" : "not one box as expected");
  EXPECT_TRUE(desktopFiles().empty());
  EXPECT_EQ(test::readFile(locked).size(), 3000u);
}

}  // namespace
}  // namespace korvale::app
